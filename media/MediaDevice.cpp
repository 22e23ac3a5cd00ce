#include "media/MediaDevice.h"

#include "media/EMCIDeviceError.h"
#include "media/FileSource.h"
#include "media/VideoWindow.h"
#include "shell/InputHold.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/missing-plugins.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

#include <malloc.h>

// Where the engine's threads hand over what they report and the frames they
// show, for the GUI thread to take up in its event loop. Shared by the
// device and the engine's callbacks, which may outlive it; the device and its
// window are forgotten, under the lock, before they go.
struct EngineReports {
    std::mutex mutex;
    MediaDevice* device = nullptr;
    VideoWindow* window = nullptr;
    // The latest frame; frames that come faster than they are painted
    // replace one another here.
    QImage frame;
    bool framePosted = false;
    // Whether the pipeline has made a source of something other than files
    // (a playlist's HTTP segment): only then can a failure be the network's.
    std::atomic<bool> network = false;
    // The state changes made on the engine's own threads (stopping after an
    // error, the teardown) take turns, and one after the teardown does
    // nothing.
    std::mutex stateMutex;
    bool closed = false;

    static void Forget(gpointer reports) { delete static_cast<std::shared_ptr<EngineReports>*>(reports); }
};

namespace {

// A file loads in well under a second; ten seconds is past any slow disk or
// network, yet short enough that a stuck source reads as a failure, not as a
// hung program.
constexpr std::chrono::seconds kLoadBound{10};

// playbin's flags: video and audio only, no subtitles, no visualisation, no
// filters of its own in the picture's way.
constexpr guint kPlayVideo = 0x1;
constexpr guint kPlayAudio = 0x2;

// The frames' format, in the engine's words and as the window paints it.
// QImage::Format_RGB32 keeps a pixel as one native 32-bit word 0xffRRGGBB,
// which lies in memory as B, G, R, x on a little-endian CPU and as x, R, G, B
// on a big-endian one: the engine is asked for the bytes in that order.
struct FrameFormat {
    const char* engine;
    QImage::Format picture;
};
constexpr FrameFormat kFrameFormat{std::endian::native == std::endian::little ? "BGRx" : "xRGB",
                                   QImage::Format_RGB32};
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

[[noreturn]] void Fail(const QString& message)
{
    throw EMCIDeviceError(message.toStdString());
}

// The local file that name means: the name itself, or, for a file: URI
// typed or pasted in its place ("file:///home/me/a%20b.ogg"), the path it
// names with its %-escapes decoded. A URI of any other kind names nothing
// on this computer.
QString LocalFileOf(const QString& name)
{
    const QUrl url(name);
    if (url.scheme().size() < 2)  // a path (one letter before a colon is no scheme here)
        return name;
    if (url.scheme() == QLatin1String("file") && (url.host().isEmpty() || url.host() == QLatin1String("localhost")))
        return url.path(QUrl::FullyDecoded);
    Fail(QStringLiteral("\"%1\" is not a file on this computer: only local files can be opened.").arg(name));
}

// Video frames are megabytes each, allocated and freed by the decoders'
// threads. By default the C library makes a heap for each new thread, and
// malloc_trim gives back the free top of the main heap only: the top of
// another thread's heap keeps tens of megabytes after a 1080p video is
// closed. So every thread allocates from the main heap. This is set before
// main() runs: a thread that allocated before it (the window system's event
// reader, say) would have a heap of its own, and the C library hands the
// heaps that exist out to new threads in turn, the decoders' among them.
[[maybe_unused]] const int kOneHeapForAllThreads = mallopt(M_ARENA_MAX, 1);

// GStreamer starts, and loads its list of plugins, at the first file opened,
// so that a program that never plays anything never pays for it. Another
// part of the program may have started it first: the file source is
// registered all the same.
void StartEngine()
{
    // By default the C library raises its thresholds (for serving a block by
    // a mapping of its own, and for giving back the heap's free top) to the
    // largest block freed, and the heap then keeps a frame's worth and more
    // after a video is closed. So the thresholds are fixed: blocks of 16 MB or
    // more are mappings of their own, and the heap's free top is given back
    // once it passes the default 128 kB. The decoders' and the converter's
    // blocks of each frame, up to a 1080p frame in 32-bit RGB and more, stay
    // below it: as mappings of their own, every frame would be faulted in
    // page by page anew, which doubles the CPU a video costs.
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    GError* error = nullptr;
    if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, &error)) {
        const QString reason = QString::fromUtf8(error ? error->message : "unknown reason");
        g_clear_error(&error);
        Fail(QStringLiteral("The media engine could not start: %1").arg(reason));
    }
    RegisterFileSource();
}

// A frame as a picture to paint, sharing the engine's memory: the picture
// keeps the frame mapped, and with it its buffer, until the last copy of it
// goes.
QImage PictureOf(GstSample* sample)
{
    GstVideoInfo info;
    auto* frame = new GstVideoFrame{};
    const bool mapped = gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
                        && gst_video_frame_map(frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ);
    gst_sample_unref(sample);
    if (!mapped) {
        delete frame;
        return {};
    }
    return QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0)), GST_VIDEO_FRAME_WIDTH(frame),
                  GST_VIDEO_FRAME_HEIGHT(frame), GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0), kFrameFormat.picture,
                  [](void* data) {
                      auto* done = static_cast<GstVideoFrame*>(data);
                      gst_video_frame_unmap(done);
                      delete done;
                  },
                  frame);
}

// The engine's own detail of an error, for a developer: to standard error.
void PrintDetail(GstMessage* message)
{
    GError* error = nullptr;
    gchar* detail = nullptr;
    gst_message_parse_error(message, &error, &detail);
    std::fprintf(stderr, "media engine: %s: %s (%s)\n", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), error->message,
                 detail ? detail : "");
    g_clear_error(&error);
    g_free(detail);
}

// What the engine reports, in words for the user. network: whether a
// source of something other than files took part.
QString TextOf(GstMessage* message, const QString& fileName, const QString& missingDecoder, bool network)
{
    GstObject* source = GST_MESSAGE_SRC(message);
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    const GQuark domain = error->domain;
    const int code = error->code;
    const QString text = QString::fromUtf8(error->message);
    g_clear_error(&error);
    // A demuxer of playlists and manifests reports a segment or playlist it
    // could not fetch, or not use, as a failed stream.
    GstElementFactory* factory = GST_IS_ELEMENT(source) ? gst_element_get_factory(GST_ELEMENT(source)) : nullptr;
    const char* kind = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    const bool fetching = kind && std::strstr(kind, "Adaptive") && code == GST_STREAM_ERROR_FAILED;

    if (domain == FileRefusalDomain())
        return FileRefusalText(static_cast<FileRefusal>(code), fileName, text);
    if (!missingDecoder.isEmpty())
        return QStringLiteral("No decoder is installed for this format (%1).").arg(missingDecoder);
    if (domain == GST_STREAM_ERROR && !fetching)
        return QStringLiteral("\"%1\" is not a media file that can be played.").arg(fileName);
    if (domain == GST_RESOURCE_ERROR || fetching) {
        if (network && code == GST_RESOURCE_ERROR_NOT_AUTHORIZED)
            return QStringLiteral("Permission denied: the network source of \"%1\" refused access.").arg(fileName);
        if (network)
            return QStringLiteral("The network source that \"%1\" names could not be reached.").arg(fileName);
        // Files the file source refused have said why above: this one was
        // found, and then could not be used.
        if (fetching)
            return QStringLiteral("\"%1\" cannot be played: a playlist or stream that it names could not be read, "
                                  "or is not valid.")
                .arg(fileName);
        return QStringLiteral("\"%1\" could not be read.").arg(fileName);
    }
    return QStringLiteral("Unknown error code");
}

// On a streaming thread: an element added anywhere in the pipeline. Notes a
// source of something other than files.
void NoteSource(GstBin*, GstBin*, GstElement* element, gpointer data)
{
    if (!GST_IS_URI_HANDLER(element) || gst_uri_handler_get_uri_type(GST_URI_HANDLER(element)) != GST_URI_SRC)
        return;
    const gchar* const* protocols = gst_uri_handler_get_protocols(GST_URI_HANDLER(element));
    if (protocols && !g_strv_contains(protocols, "file"))
        (*static_cast<std::shared_ptr<EngineReports>*>(data))->network = true;
}

std::shared_ptr<EngineReports>& ReportsOf(gpointer data)
{
    return *static_cast<std::shared_ptr<EngineReports>*>(data);
}

// On a streaming thread: the message, if it is one the device follows, goes
// to the GUI thread; the bus keeps none. A message dropped here is the
// handler's to unref.
GstBusSyncReply HandOver(GstBus*, GstMessage* message, gpointer data)
{
    constexpr int kFollowed =
        GST_MESSAGE_ERROR | GST_MESSAGE_EOS | GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_DURATION_CHANGED;
    const bool followed = (GST_MESSAGE_TYPE(message) & kFollowed) != 0 || gst_is_missing_plugin_message(message);
    std::shared_ptr<GstMessage> held(message, gst_message_unref);
    if (!followed)
        return GST_BUS_DROP;
    const std::shared_ptr<EngineReports>& reports = ReportsOf(data);
    std::lock_guard lock(reports->mutex);
    if (MediaDevice* device = reports->device)
        QMetaObject::invokeMethod(
            device, [device, held] { device->Receive(held.get()); }, Qt::QueuedConnection);
    return GST_BUS_DROP;
}

GstFlowReturn HandFrame(GstSample* sample, gpointer data)
{
    if (!sample)
        return GST_FLOW_OK;
    QImage picture = PictureOf(sample);
    const std::shared_ptr<EngineReports>& reports = ReportsOf(data);
    std::lock_guard lock(reports->mutex);
    if (!reports->window || picture.isNull())
        return GST_FLOW_OK;
    reports->frame = std::move(picture);
    if (!reports->framePosted) {
        reports->framePosted = true;
        // A window that goes first takes the call with it.
        QMetaObject::invokeMethod(reports->window, [reports, window = reports->window] {
            QImage latest;
            {
                std::lock_guard taking(reports->mutex);
                latest = std::exchange(reports->frame, {});
                reports->framePosted = false;
            }
            window->ShowPicture(latest);
        }, Qt::QueuedConnection);
    }
    return GST_FLOW_OK;
}

// The caps of the frames the window paints: 32-bit RGB, at size when one is
// given.
std::string FrameCaps(QSize size = {})
{
    std::string caps = std::string("video/x-raw,format=") + kFrameFormat.engine;
    if (!size.isEmpty())
        caps += ",width=" + std::to_string(size.width()) + ",height=" + std::to_string(size.height());
    return caps;
}

// The video's way to the window: scaled to the size the window shows it at
// and converted to the window's 32-bit RGB in one pass, then handed over.
// Scaled in the engine, a 1080p video shown at 960 x 540 has a quarter of
// its pixels converted, and a quarter of the memory kept for each frame,
// that the window then copies as they are. No dithering: the decoder's 8
// bits a channel go to the window's 8, and dithering them costs more than
// the scaling. Gives the sink, for its caps.
//
// On a big-endian CPU the engine's direct conversion of 4:2:0 planar YUV
// (I420, YV12: what JPEG and most video decoders hand over) to packed 32-bit
// RGB writes each pixel's bytes in little-endian order, so red arrives as
// cyan, while its conversions from other YUV layouts are right. There the
// frames come through a layout of those first: a converter ahead picks the
// nearest one (NV12 for 4:2:0, no loss), and an RGB video passes as RGB,
// exact.
GstElement* MakeVideoOutput(const std::shared_ptr<EngineReports>& reports, GstElement*& sink)
{
    constexpr bool kLayoutFirst = std::endian::native == std::endian::big;
    GstElement* layout = kLayoutFirst ? gst_element_factory_make("capsfilter", nullptr) : nullptr;
    GstElement* relayout = kLayoutFirst ? gst_element_factory_make("videoconvert", nullptr) : nullptr;
    GstElement* convert = gst_element_factory_make("videoconvertscale", nullptr);
    sink = gst_element_factory_make("appsink", nullptr);
    if (!convert || !sink || (kLayoutFirst && (!layout || !relayout))) {
        for (GstElement* made : {layout, relayout, convert, sink})
            if (made)
                gst_object_unref(gst_object_ref_sink(made));
        Fail(QStringLiteral("The media engine is incomplete: its video converter or application sink is not "
                            "installed."));
    }
    gst_util_set_object_arg(G_OBJECT(convert), "dither", "none");
    gst_util_set_object_arg(G_OBJECT(sink), "caps", FrameCaps().c_str());
    g_object_set(sink, "enable-last-sample", FALSE, "max-buffers", 1u, "drop", TRUE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = [](GstAppSink* appSink, gpointer data) {
        return HandFrame(gst_app_sink_pull_preroll(appSink), data);
    };
    callbacks.new_sample = [](GstAppSink* appSink, gpointer data) {
        return HandFrame(gst_app_sink_pull_sample(appSink), data);
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new std::shared_ptr<EngineReports>(reports),
                               &EngineReports::Forget);
    GstElement* output = gst_bin_new(nullptr);
    gst_bin_add_many(GST_BIN(output), convert, sink, nullptr);
    gst_element_link(convert, sink);
    GstElement* first = convert;
    if (kLayoutFirst) {
        const std::string layouts = std::string("video/x-raw,format={") + kFrameFormat.engine + ",Y444,Y42B,NV12}";
        gst_util_set_object_arg(G_OBJECT(layout), "caps", layouts.c_str());
        gst_bin_add_many(GST_BIN(output), layout, relayout, nullptr);
        gst_element_link_many(layout, relayout, convert, nullptr);
        first = layout;
    }
    GstPad* input = gst_element_get_static_pad(first, "sink");
    gst_element_add_pad(output, gst_ghost_pad_new("sink", input));
    gst_object_unref(input);
    return output;
}

// What the engine's threads do for the devices (stopping a pipeline after an
// error, taking one down), and how much of it is still to finish. Made once
// and kept to the end of the process, past any static object's destruction.
struct EngineWork {
    std::mutex mutex;
    std::condition_variable finished;
    int pending = 0;
    GThreadPool* pool = nullptr;
};

EngineWork& Work()
{
    static auto* work = new EngineWork;
    return *work;
}

// Runs job on a thread of the engine's pool, never on this one.
void RunOnEngineThread(std::function<void()> job)
{
    EngineWork& work = Work();
    {
        std::lock_guard lock(work.mutex);
        ++work.pending;
        if (!work.pool) {
            work.pool = g_thread_pool_new(
                [](gpointer data, gpointer) {
                    {
                        // Done with all it holds before it counts as done.
                        const std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
                        (*done)();
                    }
                    EngineWork& finished = Work();
                    std::lock_guard counting(finished.mutex);
                    --finished.pending;
                    finished.finished.notify_all();
                },
                nullptr, -1, FALSE, nullptr);
        }
    }
    g_thread_pool_push(work.pool, new std::function<void()>(std::move(job)), nullptr);
}

// Sets the pipeline to the null state and lets it go, on one of the engine's
// own threads: a source blocked in its file holds that thread, not this one,
// and only until it lets go.
void TakeDown(GstElement* pipeline, std::shared_ptr<EngineReports> reports)
{
    RunOnEngineThread([pipeline, reports = std::move(reports)] {
        {
            std::lock_guard lock(reports->stateMutex);
            reports->closed = true;
            gst_element_set_state(pipeline, GST_STATE_NULL);
        }
        gst_object_unref(pipeline);
        // A video's decoders leave megabytes free in the allocator's pools;
        // give them back to the system.
        malloc_trim(0);
    });
}

// Stops the pipeline after an error, on one of the engine's own threads, to
// the ready state, from which it can start again; then tells the device.
void StopAfterError(GstElement* pipeline, std::shared_ptr<EngineReports> reports)
{
    gst_object_ref(pipeline);
    RunOnEngineThread([pipeline, reports = std::move(reports)] {
        {
            std::lock_guard lock(reports->stateMutex);
            if (!reports->closed)
                gst_element_set_state(pipeline, GST_STATE_READY);
        }
        {
            std::lock_guard lock(reports->mutex);
            if (MediaDevice* device = reports->device)
                QMetaObject::invokeMethod(device, [device] { device->StoppedAfterError(); }, Qt::QueuedConnection);
        }
        gst_object_unref(pipeline);
    });
}

} // namespace

MediaDevice::MediaDevice(const QString& fileName, QWidget* owner)
    : QObject(owner), fileName_(fileName), reports_(std::make_shared<EngineReports>())
{
    pipeline_ = gst_element_factory_make("playbin", nullptr);
    if (!pipeline_)
        Fail(QStringLiteral("The media engine is incomplete: its player is not installed."));
    gst_object_ref_sink(pipeline_);
    // Before anything is set: a message left on the bus would keep the
    // pipeline alive.
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, HandOver, new std::shared_ptr<EngineReports>(reports_), &EngineReports::Forget);
    gst_object_unref(bus);
    g_signal_connect_data(pipeline_, "deep-element-added", G_CALLBACK(NoteSource),
                          new std::shared_ptr<EngineReports>(reports_),
                          [](gpointer reports, GClosure*) { EngineReports::Forget(reports); }, GConnectFlags{});
    videoWindow_ = std::make_unique<VideoWindow>(owner);
    videoWindow_->setWindowTitle(QFileInfo(fileName).fileName());
    connect(videoWindow_.get(), &VideoWindow::FrameSizeWanted, this, &MediaDevice::MakeFramesAt);
    reports_->device = this;
    reports_->window = videoWindow_.get();

    gchar* uri = gst_filename_to_uri(QFile::encodeName(fileName).constData(), nullptr);
    g_object_set(pipeline_, "uri", uri, "flags", kPlayVideo | kPlayAudio, "video-sink",
                 MakeVideoOutput(reports_, frameSink_), nullptr);
    g_free(uri);
}

MediaDevice::~MediaDevice()
{
    {
        std::lock_guard lock(reports_->mutex);
        reports_->device = nullptr;
        reports_->window = nullptr;
        reports_->frame = {};
    }
    videoWindow_.reset();
    TakeDown(pipeline_, reports_);
}

std::unique_ptr<MediaDevice> MediaDevice::Open(const QString& fileName, QWidget* owner)
{
    if (fileName.isEmpty())
        Fail(QStringLiteral("No file name given"));
    const QString file = LocalFileOf(fileName);
    StartEngine();
    std::unique_ptr<MediaDevice> device(new MediaDevice(file, owner));
    if (!device->Load())
        return nullptr;
    return device;
}

bool MediaDevice::Load()
{
    const GstStateChangeReturn started = gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    QEventLoop loop;
    loading_ = &loop;
    bool timedOut = false;
    QTimer::singleShot(kLoadBound, &loop, [&loop, &timedOut] {
        timedOut = true;
        loop.quit();
    });
    if (started == GST_STATE_CHANGE_FAILURE)
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);  // after its reports
    else if (started != GST_STATE_CHANGE_ASYNC)
        loaded_ = true;
    if (!loaded_) {
        const InputHold hold;
        loop.exec();
    }
    loading_ = nullptr;

    if (!failure_.isEmpty())
        Fail(failure_);
    if (started == GST_STATE_CHANGE_FAILURE)
        Fail(QStringLiteral("Unknown error code"));
    if (timedOut)
        Fail(QStringLiteral("The media engine did not load the file within %1 seconds").arg(kLoadBound.count()));
    // Neither loaded nor failed nor out of time: the application ended every
    // event loop, the wait's too, as its main window closed.
    if (!loaded_)
        return false;

    QueryLength();
    gint videoStreams = 0;
    g_object_get(pipeline_, "n-video", &videoStreams, nullptr);
    if (videoStreams > 0) {
        videoWindow_->show();
        return true;
    }
    {
        std::lock_guard lock(reports_->mutex);
        reports_->window = nullptr;
    }
    videoWindow_.reset();
    return true;
}

void MediaDevice::Receive(GstMessage* message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        // The first error tells what went wrong; those that follow it are
        // its consequences, and said nowhere.
        if (loading_) {
            if (failure_.isEmpty()) {
                PrintDetail(message);
                failure_ = TextOf(message, fileName_, missingDecoder_, reports_->network);
            }
            loading_->quit();
        } else if (recovery_ == Recovery::None || recovery_ == Recovery::Starting) {
            PrintDetail(message);
            Interrupt();
        }
        break;
    }
    case GST_MESSAGE_ELEMENT: {
        gchar* description = gst_missing_plugin_message_get_description(message);
        missingDecoder_ = QString::fromUtf8(description);
        g_free(description);
        break;
    }
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(message) != GST_OBJECT(pipeline_))
            break;
        if (loading_) {
            loaded_ = true;
            loading_->quit();
        } else if (recovery_ == Recovery::Starting) {
            Restarted();
        } else {
            SeekDone();
        }
        break;
    case GST_MESSAGE_EOS: {
        if (recovery_ != Recovery::None)
            break;
        // Where the media ended is its length: an estimated length may come
        // out short or long, and a stream cut off or a file cut short while
        // it plays ends early.
        gint64 end = 0;
        if (gst_element_query_position(pipeline_, GST_FORMAT_TIME, &end) && end > 0)
            length_ = end / GST_MSECOND;
        atEnd_ = true;
        position_ = length_;
        if (playing_) {
            playing_ = false;
            gst_element_set_state(pipeline_, GST_STATE_PAUSED);
            emit PlayingChanged();
        }
        break;
    }
    case GST_MESSAGE_DURATION_CHANGED:
        QueryLength();
        break;
    default:
        break;
    }
}

void MediaDevice::QueryLength()
{
    gint64 length = 0;
    if (gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &length) && length > 0)
        length_ = length / GST_MSECOND;
}

qint64 MediaDevice::Position() const
{
    if (!playing_ || seeking_ || recovery_ != Recovery::None)
        return position_;
    gint64 now = 0;
    if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &now))
        return position_;
    // Playing moves only forward from where the last command left it.
    return std::clamp<qint64>(now / GST_MSECOND, position_, std::max(length_, position_));
}

bool MediaDevice::AtEnd() const
{
    return atEnd_ || (length_ > 0 && Position() >= length_);
}

void MediaDevice::Play()
{
    if (videoWindow_)
        videoWindow_->show();
    if (playing_)
        return;
    if (AtEnd()) {
        position_ = 0;
        nextSeek_ = 0;
    }
    if (recovery_ != Recovery::None) {
        atEnd_ = false;
        playing_ = true;
        Restart();
        emit PlayingChanged();
        return;
    }
    // Merged seeks still to come are issued at once: playing starts from
    // the last.
    if (nextSeek_)
        IssueSeek(*std::exchange(nextSeek_, std::nullopt));
    atEnd_ = false;
    playing_ = true;
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    emit PlayingChanged();
}

void MediaDevice::Pause()
{
    if (!playing_)
        return;
    position_ = Position();
    playing_ = false;
    if (recovery_ == Recovery::None)
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    emit PlayingChanged();
}

// Playing, a seek halts first: every command but Play leaves the media
// halted. Halted, the engine shows the picture where the seek lands.
void MediaDevice::Seek(qint64 position)
{
    const qint64 target = std::clamp<qint64>(position, 0, std::max<qint64>(length_, 0));
    const bool wasPlaying = playing_;
    Pause();
    if (target == position_ && !wasPlaying && !atEnd_)
        return;
    atEnd_ = false;
    position_ = target;
    if (recovery_ != Recovery::None)
        Restart();  // to show the picture there
    else if (seeking_)
        nextSeek_ = target;
    else
        IssueSeek(target);
}

// The engine reports a flushing seek done with the pipeline's
// asynchronous state change done.
void MediaDevice::IssueSeek(qint64 position)
{
    seeking_ = gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                                       static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                       position * GST_MSECOND);
}

void MediaDevice::SeekDone()
{
    seeking_ = false;
    if (nextSeek_)
        IssueSeek(*std::exchange(nextSeek_, std::nullopt));
}

// The engine failed while the file was open (a stream cut off, a file
// rewritten while it plays): the pipeline stops, to the ready state, where
// the position it reached is kept, and the next command starts it again
// from there.
void MediaDevice::Interrupt()
{
    position_ = Position();
    recovery_ = Recovery::Stopping;
    restartWanted_ = false;
    seeking_ = false;
    nextSeek_.reset();
    atEnd_ = false;
    StopAfterError(pipeline_, reports_);
    if (playing_) {
        playing_ = false;
        emit PlayingChanged();
    }
}

void MediaDevice::StoppedAfterError()
{
    recovery_ = Recovery::Stopped;
    if (std::exchange(restartWanted_, false))
        Restart();
}

// Starts the stopped pipeline again: once it has loaded, it moves to the
// position and plays on if Play asked it to.
void MediaDevice::Restart()
{
    if (recovery_ == Recovery::Stopping)
        restartWanted_ = true;
    if (recovery_ != Recovery::Stopped)
        return;
    recovery_ = Recovery::Starting;
    const GstStateChangeReturn started = gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    if (started == GST_STATE_CHANGE_FAILURE)
        Interrupt();  // its error follows and finds it stopping
    else if (started != GST_STATE_CHANGE_ASYNC)
        Restarted();
}

void MediaDevice::Restarted()
{
    recovery_ = Recovery::None;
    IssueSeek(position_);
    if (playing_)
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
}

bool MediaDevice::FinishClosing(std::chrono::milliseconds bound)
{
    EngineWork& work = Work();
    std::unique_lock lock(work.mutex);
    return work.finished.wait_for(lock, bound, [&work] { return work.pending == 0; });
}

// Frames are made at size from the next one on: the converters ahead of the
// sink agree on the new caps when they next pass a frame.
void MediaDevice::MakeFramesAt(QSize size)
{
    if (size == frameSize_)
        return;
    frameSize_ = size;
    GstCaps* caps = gst_caps_from_string(FrameCaps(size).c_str());
    gst_app_sink_set_caps(GST_APP_SINK(frameSink_), caps);
    gst_caps_unref(caps);
    GstPad* input = gst_element_get_static_pad(frameSink_, "sink");
    gst_pad_push_event(input, gst_event_new_reconfigure());
    gst_object_unref(input);
}
