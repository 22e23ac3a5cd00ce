/*
 * Builds small media files byte by byte, serves bytes over loopback HTTP with delays, pacing and
 * failures on demand, and looks into the running process for open files and memory. WAV and AVI
 * files are nested RIFF chunks, put together from the inside out because each chunk starts with
 * the size of its body. The AVI makers differ mainly in the callback that draws or codes a frame.
 * The HTTP server keeps its state in one heap object that its threads share; the setters change it
 * under a mutex, and each request copies it once, so a change affects later requests and not those
 * already being answered.
 */
#include "MediaFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// RIFF fields are little-endian, so the bytes are laid out that way whatever the host's own order:
// 8000 becomes 40 1F.
QByteArray U16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray U32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A RIFF chunk: its four-letter id, its size, its body padded to even length.
QByteArray Chunk(const char* id, const QByteArray& body)
{
    // The size field leaves out both the eight header bytes and the padding: a body of 5 bytes is
    // recorded as 5 but takes up 14 bytes in the file.
    QByteArray chunk = QByteArray(id, 4) + U32(static_cast<quint32>(body.size())) + body;
    if (body.size() % 2 != 0)
        chunk.append('\0');
    return chunk;
}

// The type word belongs to the body, so the recorded size is four more than that of the chunks
// inside.
QByteArray List(const char* type, const QByteArray& body)
{
    return Chunk("LIST", QByteArray(type, 4) + body);
}

} // namespace

// The header comes to 44 bytes and each second of sound to 16000, so byte 44 + 32000 is two
// seconds in; tests that cut the sound short count on this layout. The sample count is worked out
// in int, which limits the length to about 268 seconds.
QByteArray ToneWav(int milliseconds)
{
    constexpr quint32 kRate = 8000;
    constexpr quint16 kBytesPerSample = 2;
    constexpr double kPitch = 440.0;
    constexpr double kAmplitude = 8000.0;  // about a quarter of full scale
    const int samples = static_cast<int>(kRate) * milliseconds / 1000;
    QByteArray pcm;
    for (int i = 0; i < samples; ++i) {
        const double phase = 2.0 * std::numbers::pi * kPitch * i / kRate;
        // Goes through qint16 first, so that the negative half of the wave keeps its two's
        // complement bits when it is stored as unsigned.
        pcm += U16(static_cast<quint16>(static_cast<qint16>(kAmplitude * std::sin(phase))));
    }
    const QByteArray format = U16(1) /* PCM */ + U16(1) /* mono */ + U32(kRate)
        + U32(kRate * kBytesPerSample) + U16(kBytesPerSample) + U16(16);
    return Chunk("RIFF", QByteArray("WAVE") + Chunk("fmt ", format) + Chunk("data", pcm));
}

namespace {

// frames uncompressed 24-bit pictures of size at framesPerSecond, with an
// index; frameAt(i) gives frame i's bytes: rows bottom to top, each pixel
// blue, green, red, each row padded to four bytes (a DIB).
QByteArray DibAvi(QSize size, const std::function<QByteArray(int)>& frameAt, int frames, int framesPerSecond)
{
    constexpr quint32 kKeyFrame = 0x10;
    const auto width = static_cast<quint32>(size.width());
    const auto height = static_cast<quint32>(size.height());
    // Rounds each row up to four bytes: 5 pixels are 15 bytes, stored as 16. Each array from
    // frameAt must have exactly this size, because the index and the headers record it without
    // looking at the frame.
    const quint32 frameBytes = (width * 3 + 3) / 4 * 4 * height;
    const auto count = static_cast<quint32>(frames);
    const auto rate = static_cast<quint32>(framesPerSecond);

    QByteArray movie;
    QByteArray index;
    // The index entry is made before the frame is appended, while movie.size() is still where the
    // frame's chunk will start. With frames of 768 bytes the offsets run 4, 780, 1556, each step
    // being the frame and its eight-byte chunk header.
    for (int i = 0; i < frames; ++i) {
        // Offsets count from the "movi" type word.
        index += QByteArray("00db") + U32(kKeyFrame) + U32(static_cast<quint32>(4 + movie.size()))
            + U32(frameBytes);
        movie += Chunk("00db", frameAt(i));
    }

    // The first field is the time of a frame in microseconds, 100000 at 10 frames a second, so the
    // rate must be at least 1.
    const QByteArray mainHeader = U32(1000000 / rate) + U32(frameBytes * rate) + U32(0)
        + U32(kKeyFrame) /* has index */ + U32(count) + U32(0) + U32(1) + U32(frameBytes)
        + U32(width) + U32(height) + U32(0) + U32(0) + U32(0) + U32(0);
    const QByteArray streamHeader = QByteArray("vids") + QByteArray("DIB ") + U32(0) + U16(0)
        + U16(0) + U32(0) + U32(1) /* scale */ + U32(rate) + U32(0) + U32(count) + U32(frameBytes)
        + U32(0xFFFFFFFF) + U32(0) + U16(0) + U16(0) + U16(static_cast<quint16>(width))
        + U16(static_cast<quint16>(height));
    // A positive height tells the reader that the rows run from bottom to top, which is the order
    // frameAt has to deliver.
    const QByteArray bitmapHeader = U32(40) + U32(width) + U32(height) + U16(1) + U16(24) + U32(0)
        + U32(frameBytes) + U32(0) + U32(0) + U32(0) + U32(0);
    const QByteArray headers = List("hdrl",
        Chunk("avih", mainHeader)
            + List("strl", Chunk("strh", streamHeader) + Chunk("strf", bitmapHeader)));
    return Chunk("RIFF",
        QByteArray("AVI ") + headers + List("movi", movie) + Chunk("idx1", index));
}

} // namespace

// Frame i is grey i * 20 in every channel, so a test can tell from one pixel which frame is shown:
// frame 1 is 0x141414. The value wraps in a byte from frame 13 on, where 260 becomes 4.
QByteArray PictureAvi(int frames)
{
    constexpr int kSide = 16;  // rows of 48 bytes need no padding
    return DibAvi({kSide, kSide}, [](int i) { return QByteArray(kSide * kSide * 3, static_cast<char>(i * 20)); },
                  frames, 10);
}

QByteArray RgbPictureAvi(const QImage& picture)
{
    return DibAvi(picture.size(), [&picture](int) {
        QByteArray bytes;
        for (int y = picture.height() - 1; y >= 0; --y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb pixel = picture.pixel(x, y);
                bytes += static_cast<char>(qBlue(pixel));
                bytes += static_cast<char>(qGreen(pixel));
                bytes += static_cast<char>(qRed(pixel));
            }
            // Has to agree with the row size in DibAvi: 5 pixels are 15 bytes and get 1 more,
            // while 4 pixels are 12 and get none, which is what the outer remainder is for.
            bytes += QByteArray((4 - picture.width() * 3 % 4) % 4, '\0');
        }
        return bytes;
    }, 1, 1);
}

namespace {

// Same layout as DibAvi, but coded frames differ in length, so each index entry carries its own
// frame's size. Chunk pads odd frames, and since movie.size() includes that padding, the next
// offset stays right.
QByteArray JpegAvi(QSize size, const std::function<QImage(int)>& frameAt, int frames, int framesPerSecond)
{
    constexpr quint32 kKeyFrame = 0x10;
    const auto width = static_cast<quint32>(size.width());
    const auto height = static_cast<quint32>(size.height());
    const auto count = static_cast<quint32>(frames);
    const auto rate = static_cast<quint32>(framesPerSecond);

    QByteArray movie;
    QByteArray index;
    quint32 largest = 0;
    for (int i = 0; i < frames; ++i) {
        const QImage picture = frameAt(i);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "JPEG", 90))
            qFatal("cannot encode a JPEG picture");
        // The headers give the size of the largest frame, known only once all are coded; that is
        // why they are built after the loop.
        largest = std::max(largest, static_cast<quint32>(jpeg.size()));
        index += QByteArray("00dc") + U32(kKeyFrame) + U32(static_cast<quint32>(4 + movie.size()))
            + U32(static_cast<quint32>(jpeg.size()));
        movie += Chunk("00dc", jpeg);
    }

    const QByteArray mainHeader = U32(1000000 / rate) + U32(largest * rate) + U32(0)
        + U32(kKeyFrame) + U32(count) + U32(0) + U32(1) + U32(largest) + U32(width) + U32(height)
        + U32(0) + U32(0) + U32(0) + U32(0);
    const QByteArray streamHeader = QByteArray("vids") + QByteArray("MJPG") + U32(0) + U16(0)
        + U16(0) + U32(0) + U32(1) + U32(rate) + U32(0) + U32(count) + U32(largest)
        + U32(0xFFFFFFFF) + U32(0) + U16(0) + U16(0) + U16(static_cast<quint16>(width))
        + U16(static_cast<quint16>(height));
    const QByteArray bitmapHeader = U32(40) + U32(width) + U32(height) + U16(1) + U16(24)
        + QByteArray("MJPG") + U32(width * height * 3) + U32(0) + U32(0) + U32(0) + U32(0);
    const QByteArray headers = List("hdrl",
        Chunk("avih", mainHeader)
            + List("strl", Chunk("strh", streamHeader) + Chunk("strf", bitmapHeader)));
    return Chunk("RIFF",
        QByteArray("AVI ") + headers + List("movi", movie) + Chunk("idx1", index));
}

} // namespace

// Each frame has its own place for a white bar over a changing grey. At 160 pixels and 25 frames,
// frame 5 is grey 45 with a bar 6 pixels wide at x = 32. The bar is at least 4 pixels wide,
// however many frames there are.
QByteArray MotionJpegAvi(QSize size, int frames, int framesPerSecond)
{
    return JpegAvi(size, [size, frames](int i) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(0, 0, 40 + (i * 37) % 180));
        QPainter painter(&picture);
        painter.fillRect(size.width() * i / frames, 0, std::max(4, size.width() / frames),
                         size.height(), Qt::white);
        return picture;
    }, frames, framesPerSecond);
}

// Repeats one picture. A single frame runs at 1 a second and so lasts a whole second; more run at
// 25, so 50 frames last two seconds.
QByteArray JpegPictureAvi(const QImage& picture, int frames)
{
    return JpegAvi(picture.size(), [&picture](int) { return picture; }, frames, frames == 1 ? 1 : 25);
}

// Compares the links in /proc/self/fd with the resolved path, since the kernel's links name the
// real file and not a symbolic link to it. The file must exist, or there is no canonical path to
// compare.
bool HoldsOpen(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    QDirIterator fds("/proc/self/fd", QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    while (fds.hasNext())
        if (QFileInfo(fds.next()).symLinkTarget() == target)
            return true;
    return false;
}

// Replaces what the file held before, and gives the path back so that a call can stand where a
// file name is wanted. Failure ends the test program.
QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

// Each frame decodes to 1152 samples, about 26 ms at 44.1 kHz, so 38 frames make roughly one
// second.
QByteArray SilentMp3(int frames)
{
    // Frame header: sync, MPEG-1, Layer III, no CRC; 128 kbit/s, 44.1 kHz,
    // no padding; joint stereo. A frame is 144 * 128000 / 44100 = 417 bytes.
    // All-zero side information and main data decode as silence.
    constexpr int kFrameBytes = 417;
    QByteArray frame(kFrameBytes, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x64';
    return frame.repeated(frames);
}

// The server's state, shared with its threads: one that takes connections,
// and one for each connection.
struct LoopbackHttpServer::Shared {
    // Set before the accepting thread starts and not changed after, like the listener, the pipe
    // and the port, so the threads read these without the mutex.
    QByteArray body;
    int listener = -1;
    // Nothing is ever written to it: closing the write end is the signal, and it wakes all waiting
    // threads at once, where a byte would be used up by the first reader.
    int stopPipe[2] = {-1, -1};  // readable once the server stops
    quint16 port = 0;
    // Guards the settings below it, the served count and the list of connection threads.
    std::mutex mutex;
    Answer answer = Answer::Serve;
    int delayMs = 0;
    int bytesPerSecond = 0;
    qint64 cutAt = -1;
    int served = 0;
    std::thread accepting;
    std::vector<std::thread> threads;  // one for each connection

    // Waits until fd is readable, the server stops or timeoutMs passes (-1:
    // no limit); true when fd is readable.
    bool WaitFor(int fd, int timeoutMs) const
    {
        // A closed write end shows up on Linux as POLLHUP without POLLIN. A wait on another
        // descriptor then returns false if that one has nothing to report, while a wait on
        // stopPipe[0] itself returns true.
        pollfd watched[2] = {{fd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        return ::poll(watched, 2, timeoutMs) > 0 && (watched[1].revents & POLLIN) == 0 && watched[0].revents != 0;
    }
    bool Stopped() const
    {
        pollfd watched{stopPipe[0], POLLIN, 0};
        return ::poll(&watched, 1, 0) > 0;
    }

    void Respond(int connection)
    {
        QByteArray request;
        char chunk[1024];
        while (!request.contains("\r\n\r\n")) {
            if (!WaitFor(connection, -1))
                return;
            const ssize_t got = ::read(connection, chunk, sizeof chunk);
            if (got <= 0)
                return;
            request.append(chunk, got);
        }
        qint64 from = 0;
        const qsizetype range = request.indexOf("Range: bytes=");
        // Only the start of the range counts, and the answer runs to the end of the body:
        // "bytes=500-999" is served from 500 on.
        if (range >= 0)
            from = request.mid(range + 13).split('-').front().toLongLong();
        LoopbackHttpServer::Answer now;
        int delay;
        int pace;
        qint64 cut;
        {
            // Copies the settings so that the mutex is not held while sending. A cut is used up by
            // the first request served, and the switch to Refuse in the same locked step means
            // that no other request can slip in between.
            std::lock_guard lock(mutex);
            now = answer;
            delay = delayMs;
            pace = bytesPerSecond;
            cut = cutAt;
            if (now == LoopbackHttpServer::Answer::Serve && cutAt >= 0) {
                cutAt = -1;
                answer = LoopbackHttpServer::Answer::Refuse;
            }
        }
        if (now == LoopbackHttpServer::Answer::Silence) {
            // Keeps the connection open without a word, discarding what arrives, until the client
            // closes it or the server stops.
            while (WaitFor(connection, -1) && ::read(connection, chunk, sizeof chunk) > 0) {
            }
            return;
        }
        if (now == LoopbackHttpServer::Answer::Refuse) {
            Send(connection, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        // This is an interruptible sleep: true means the server stopped, false that the delay
        // passed. It comes before the count, so Served() stays 0 while a client is still waiting
        // for its answer.
        if (delay > 0 && WaitFor(stopPipe[0], delay))
            return;
        from = std::clamp<qint64>(from, 0, body.size());
        QByteArray head = range >= 0 ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        head += "Content-Type: application/octet-stream\r\nConnection: close\r\nAccept-Ranges: bytes\r\n";
        // Promises all the rest of the body even when a cut is due, so the client can tell that
        // the connection ended too early.
        head += "Content-Length: " + QByteArray::number(body.size() - from) + "\r\n";
        if (range >= 0)
            head += "Content-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(body.size() - 1)
                + "/" + QByteArray::number(body.size()) + "\r\n";
        {
            std::lock_guard lock(mutex);
            ++served;
        }
        if (!Send(connection, head + "\r\n"))
            return;
        // Pieces of a twentieth of a second at the pace.
        const qint64 piece = pace > 0 ? std::max(1, pace / 20) : body.size();
        for (qint64 at = from; at < body.size() && !Stopped();) {
            qint64 size = std::min(piece, body.size() - at);
            // The cut is an offset in the whole body, not in this answer. The piece that would
            // cross it is shortened, and the next one comes out as 0 and ends the answer.
            if (cut >= 0)
                size = std::min(size, cut - at);
            if (size <= 0 || !Send(connection, body.mid(at, size)))
                return;
            at += size;
            if (pace > 0 && WaitFor(stopPipe[0], 50))
                return;
        }
    }

    static bool Send(int connection, const QByteArray& bytes)
    {
        for (qsizetype sent = 0; sent < bytes.size();) {
            // One call may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL, a
            // client that has hung up would end the whole test program with SIGPIPE.
            const ssize_t wrote = ::send(connection, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0)
                return false;
            sent += wrote;
        }
        return true;
    }
};

LoopbackHttpServer::LoopbackHttpServer(QByteArray body) : shared_(new Shared)
{
    shared_->body = std::move(body);
    // The descriptors are close-on-exec, so that a program started meanwhile does not inherit
    // them; a copy of the pipe's write end held there would keep the stop signal from arriving.
    shared_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left at 0, so the system picks a free one, and getsockname reads back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (shared_->listener < 0 || ::bind(shared_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(shared_->listener, 16) != 0
        || ::getsockname(shared_->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || ::pipe2(shared_->stopPipe, O_CLOEXEC) != 0)
        qFatal("cannot start the loopback HTTP server");
    shared_->port = ntohs(address.sin_port);
    Shared* shared = shared_;
    shared_->accepting = std::thread([shared] {
        while (shared->WaitFor(shared->listener, -1)) {
            const int connection = ::accept4(shared->listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            std::lock_guard lock(shared->mutex);
            // Finished threads stay in the list until the destructor joins them.
            shared->threads.emplace_back([shared, connection] {
                shared->Respond(connection);
                ::shutdown(connection, SHUT_RDWR);
                ::close(connection);
            });
        }
    });
}

// The order matters: the closed pipe wakes the threads, all are joined, and only then do the
// descriptors and the state they use go away.
LoopbackHttpServer::~LoopbackHttpServer()
{
    ::close(shared_->stopPipe[1]);
    // The accepting thread adds no thread once it has ended.
    shared_->accepting.join();
    std::vector<std::thread> threads;
    {
        // Takes the list out under the mutex but joins without it, since a connection thread may
        // still need the mutex before it can end.
        std::lock_guard lock(shared_->mutex);
        threads.swap(shared_->threads);
    }
    for (std::thread& thread : threads)
        thread.join();
    ::close(shared_->stopPipe[0]);
    ::close(shared_->listener);
    delete shared_;
}

// The path is only for show in the request: the server does not look at it and serves the same
// body for any.
QByteArray LoopbackHttpServer::Url(const QByteArray& path) const
{
    return "http://127.0.0.1:" + QByteArray::number(shared_->port) + "/" + path;
}

void LoopbackHttpServer::SetAnswer(Answer answer)
{
    std::lock_guard lock(shared_->mutex);
    shared_->answer = answer;
}

void LoopbackHttpServer::SetPace(int delayMs, int bytesPerSecond)
{
    std::lock_guard lock(shared_->mutex);
    shared_->delayMs = delayMs;
    shared_->bytesPerSecond = bytesPerSecond;
}

void LoopbackHttpServer::CutAt(qint64 cutAt)
{
    std::lock_guard lock(shared_->mutex);
    shared_->cutAt = cutAt;
}

int LoopbackHttpServer::Served() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->served;
}

// The end tag marks the list as complete, so a player can take the length from it instead of
// treating it as a live stream.
QByteArray OneSegmentPlaylist(const QByteArray& url, int seconds)
{
    const QByteArray length = QByteArray::number(seconds);
    return "#EXTM3U\n#EXT-X-TARGETDURATION:" + length + "\n#EXTINF:" + length + ",\n" + url + "\n#EXT-X-ENDLIST\n";
}

// Reads the resident anonymous memory, which leaves out mapped files and shared memory. Gives -1
// if the line cannot be read.
long long PrivateMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Runs GStreamer's command-line tool in its own process and waits for it; the limited number of
// buffers makes it finish by itself. At 25 frames a second, 50 frames are two seconds. If the tool
// cannot start or fails, the result is an empty string, so callers must check it.
QString WriteH264Mp4(const QString& path, QSize size, int frames, int kbitPerSecond)
{
    const int status = QProcess::execute(
        QStringLiteral("gst-launch-1.0"),
        {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("pattern=smpte"),
         QStringLiteral("horizontal-speed=4"), QStringLiteral("num-buffers=%1").arg(frames), QStringLiteral("!"),
         QStringLiteral("video/x-raw,width=%1,height=%2,framerate=25/1").arg(size.width()).arg(size.height()),
         QStringLiteral("!"), QStringLiteral("x264enc"), QStringLiteral("speed-preset=veryfast"),
         QStringLiteral("bitrate=%1").arg(kbitPerSecond), QStringLiteral("!"), QStringLiteral("h264parse"),
         QStringLiteral("!"), QStringLiteral("mp4mux"), QStringLiteral("!"), QStringLiteral("filesink"),
         QStringLiteral("location=") + path});
    return status == 0 ? path : QString();
}
