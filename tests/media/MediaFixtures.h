#pragma once
// Media files that tests write themselves: a tone as WAV and pictures as
// uncompressed AVI, small enough to play in well under a second.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// A 440 Hz tone, 8 kHz mono 16-bit PCM. 1,000 ms is 16,044 bytes (44 of
// header), so a cut after a few thousand bytes lands inside the samples.
QByteArray ToneWav(int milliseconds);

// frames 16 x 16 pictures at 10 per second, each a shade lighter: 10 frames
// last 1,000 ms. With an index, so that the engine can seek in it.
QByteArray PictureAvi(int frames);

// One picture as one uncompressed 24-bit RGB frame, with an index: the
// engine decodes it to exactly the colours of picture.
QByteArray RgbPictureAvi(const QImage& picture);

// frames MPEG-1 Layer III frames of silence, 44.1 kHz stereo at a constant
// 128 kbit/s, with no header that states the length (as most encoders write
// constant-rate files): each frame lasts 1152 / 44100 s, so 40 frames are
// about 1,045 ms, which the engine can only estimate from the bit rate.
QByteArray SilentMp3(int frames);

// frames pictures of size as motion JPEG at framesPerSecond, with an index:
// frame i is a grey of its own with a white bar at a place of its own, so
// that the picture shows which frame it is. Decodes to a planar YUV format,
// as camera and web video does.
QByteArray MotionJpegAvi(QSize size, int frames, int framesPerSecond);

// One picture as a motion JPEG of that many frames (one: of one frame a
// second; more: 25 a second), with an index.
QByteArray JpegPictureAvi(const QImage& picture, int frames = 1);

// Whether this process holds path open.
bool HoldsOpen(const QString& path);

// This process's private memory (RssAnon), in KiB.
long long PrivateMemoryKiB();

// frames of moving colour bars at 25 a second, coded as H.264 at
// kbitPerSecond in MP4 by the system's encoder (x264enc) and written to
// path; empty when the system's plugins cannot write it.
QString WriteH264Mp4(const QString& path, QSize size, int frames, int kbitPerSecond);

// Writes bytes to path and returns path. A fixture that cannot be written
// ends the test program (qFatal).
QString WriteFile(const QString& path, const QByteArray& bytes);

// An HTTP server on 127.0.0.1, for the segments that playlists name: every
// request, for any path, gets the body, as the answer set last says. It
// serves on a thread of its own, so that it answers while the test waits.
class LoopbackHttpServer {
public:
    enum class Answer {
        Serve,    // the body (from where a Range header asks), then the connection is closed
        Refuse,   // 503 Service Unavailable
        Silence,  // the connection is taken and never answered
    };

    explicit LoopbackHttpServer(QByteArray body);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port>/<path>".
    QByteArray Url(const QByteArray& path) const;

    void SetAnswer(Answer answer);
    // Serving: headers after delayMs, then bytesPerSecond (0: as fast as the
    // connection takes them).
    void SetPace(int delayMs, int bytesPerSecond);
    // The next body served is cut off (the connection closed) once cutAt
    // bytes of it are sent; from then on every request is refused, until
    // SetAnswer() says otherwise.
    void CutAt(qint64 cutAt);
    // How many bodies it has begun to serve.
    int Served() const;

private:
    struct Shared;
    Shared* shared_;
};

// A playlist (HLS) of one segment of seconds at url.
QByteArray OneSegmentPlaylist(const QByteArray& url, int seconds);
