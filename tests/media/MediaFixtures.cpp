#include "MediaFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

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
    QByteArray chunk = QByteArray(id, 4) + U32(static_cast<quint32>(body.size())) + body;
    if (body.size() % 2 != 0)
        chunk.append('\0');
    return chunk;
}

QByteArray List(const char* type, const QByteArray& body)
{
    return Chunk("LIST", QByteArray(type, 4) + body);
}

} // namespace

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
    const quint32 frameBytes = (width * 3 + 3) / 4 * 4 * height;
    const auto count = static_cast<quint32>(frames);
    const auto rate = static_cast<quint32>(framesPerSecond);

    QByteArray movie;
    QByteArray index;
    for (int i = 0; i < frames; ++i) {
        // Offsets count from the "movi" type word.
        index += QByteArray("00db") + U32(kKeyFrame) + U32(static_cast<quint32>(4 + movie.size()))
            + U32(frameBytes);
        movie += Chunk("00db", frameAt(i));
    }

    const QByteArray mainHeader = U32(1000000 / rate) + U32(frameBytes * rate) + U32(0)
        + U32(kKeyFrame) /* has index */ + U32(count) + U32(0) + U32(1) + U32(frameBytes)
        + U32(width) + U32(height) + U32(0) + U32(0) + U32(0) + U32(0);
    const QByteArray streamHeader = QByteArray("vids") + QByteArray("DIB ") + U32(0) + U16(0)
        + U16(0) + U32(0) + U32(1) /* scale */ + U32(rate) + U32(0) + U32(count) + U32(frameBytes)
        + U32(0xFFFFFFFF) + U32(0) + U16(0) + U16(0) + U16(static_cast<quint16>(width))
        + U16(static_cast<quint16>(height));
    const QByteArray bitmapHeader = U32(40) + U32(width) + U32(height) + U16(1) + U16(24) + U32(0)
        + U32(frameBytes) + U32(0) + U32(0) + U32(0) + U32(0);
    const QByteArray headers = List("hdrl",
        Chunk("avih", mainHeader)
            + List("strl", Chunk("strh", streamHeader) + Chunk("strf", bitmapHeader)));
    return Chunk("RIFF",
        QByteArray("AVI ") + headers + List("movi", movie) + Chunk("idx1", index));
}

} // namespace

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
            bytes += QByteArray((4 - picture.width() * 3 % 4) % 4, '\0');
        }
        return bytes;
    }, 1, 1);
}

namespace {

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

QByteArray JpegPictureAvi(const QImage& picture)
{
    return JpegAvi(picture.size(), [&picture](int) { return picture; }, 1, 1);
}

bool HoldsOpen(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    QDirIterator fds("/proc/self/fd", QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    while (fds.hasNext())
        if (QFileInfo(fds.next()).symLinkTarget() == target)
            return true;
    return false;
}

QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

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
