#include "shell/TApplication.h"

#include "calculator/Exception.h"
#include "shell/ErrorBox.h"
#include "shell/SessionEnd.h"

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QMutex>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include <fontconfig/fontconfig.h>
#include <unistd.h>

namespace {

std::string MessageOf(const std::exception& failure)
{
    if (const auto* e = dynamic_cast<const Exception*>(&failure))
        return e->Message();
    if (dynamic_cast<const std::bad_alloc*>(&failure))
        return "Out of memory";
    return failure.what();
}

std::string MessageOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return MessageOf(e);
    } catch (...) {
        return "Unknown exception";
    }
}

// The window's stored faces are those of another desktop; these stand in for
// them where they are not installed. "新細明體" is a Ming face whose Latin
// letters are a Times-like serif, and the window writes only Latin letters in
// it, so a serif with Times' widths stands in: the fixed-size captions it
// shows ("Current Time :" in 154 pixels) fit it as they fit the stored face,
// where a wider serif would cut their last letters off. The full-width colons
// come from the system's fallback face for Chinese characters.
void SubstituteMissingFaces()
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QString::fromUtf8("新細明體"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("Nimbus Roman"),
                                QStringLiteral("TeX Gyre Termes"), QStringLiteral("FreeSerif")});
}

// Reads a PNG as PNG only. Left to find out the format itself, Qt would first
// load every image format plugin it has (the SVG one with its library among
// them) to ask each whether it reads the file.
QImage ReadPng(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// Every window shows the program icon (the window has none of its own), and
// the window system learns which desktop entry the program belongs to, so
// that task bars and window lists show Desktrio's name and icon. The window
// system takes every size of the icon when the window is first shown; the
// theme holds the larger ones.
void PresentAsDesktopProgram()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(ReadPng(QStringLiteral(":/icons/%1x%1/apps/desktrio.png").arg(size))));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral(DESKTRIO_APP_ID));
}

// Qt's messages while it connects to the window system, held back until it
// has: when it cannot, Qt ends the program with a fatal message that tells a
// user nothing useful ("Reinstalling the application may fix this
// problem"), and one line saying what is missing takes the place of them all.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QMutex heldMutex;
QList<HeldMessage> heldMessages;
QtMessageHandler formerHandler = nullptr;
const char* programPath = "desktrio";

void ReleaseHeldMessages();

void HoldWhileConnecting(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        std::fprintf(stderr,
                     "Desktrio needs a graphical display (X11 or Wayland) and could not open one; "
                     "to run it on a virtual display, use: xvfb-run -a %s\n",
                     programPath);
        std::fflush(stderr);
        _exit(EXIT_FAILURE);
    }
    {
        const QMutexLocker lock(&heldMutex);
        heldMessages.append({type, context.category ? QByteArray(context.category) : QByteArray(), text});
    }
    // Any other fatal message is Qt's to tell: with all that led to it.
    if (type == QtFatalMsg)
        ReleaseHeldMessages();
}

// The font configuration, read on a thread of its own while Qt loads its
// platform plugin and connects to the display: the window's text needs it
// before the window can be shown, and reading it takes about as long as the
// connecting does. Fontconfig's initialisation is thread-safe.
std::thread fontConfiguration;

void StartReadingFontConfiguration()
{
    if (!fontConfiguration.joinable())
        fontConfiguration = std::thread([] { FcInit(); });
}

void FinishReadingFontConfiguration()
{
    if (fontConfiguration.joinable())
        fontConfiguration.join();
}

// Installs the holding handler before QApplication connects; returns its
// argument for the constructor's initialiser list.
int& HoldMessagesWhileConnecting(int& argc, char** argv)
{
    StartReadingFontConfiguration();
    if (argc > 0 && argv[0])
        programPath = argv[0];
    formerHandler = qInstallMessageHandler(HoldWhileConnecting);
    return argc;
}

// Connected: Qt's messages go where they went before, the held ones first.
void ReleaseHeldMessages()
{
    qInstallMessageHandler(formerHandler);
    QList<HeldMessage> held;
    {
        const QMutexLocker lock(&heldMutex);
        held.swap(heldMessages);
    }
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         message.category.isEmpty() ? nullptr : message.category.constData());
        if (formerHandler)
            formerHandler(message.type, context, message.text);
        else
            qt_message_output(message.type, context, message.text);
    }
}

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(HoldMessagesWhileConnecting(argc, argv), argv), title_(TitleFromProgramFile(applicationFilePath()))
{
    FinishReadingFontConfiguration();
    ReleaseHeldMessages();
    SubstituteMissingFaces();
    PresentAsDesktopProgram();
}

void TApplication::Initialize()
{
    // The program registers no deferred initialisation of its own; the
    // calculator sets up its floating-point state with the window.
}

TApplication::~TApplication() = default;

TApplication* TApplication::Instance()
{
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}

void TApplication::Run()
{
    if (mainForm_) {
        SessionEnd endsFromOutside(*mainForm_);
        mainForm_->show();
        exec();
    }
}

void TApplication::HandleException(std::exception_ptr failure)
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    ShowErrorBox(title_, MessageOf(failure));
}

void TApplication::Report(std::exception_ptr failure) noexcept
{
    try {
        if (TApplication* application = Instance()) {
            application->HandleException(failure);
            return;
        }
        ShowErrorBox(TitleFromProgramFile(QCoreApplication::applicationFilePath()), MessageOf(failure));
    } catch (...) {
        // Even the error box failed (out of memory): there is nothing left to
        // show it with, so say it where a developer can see it and go on.
        std::fputs("desktrio: a failure could not be shown\n", stderr);
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Report(std::current_exception());
        return false;
    }
}
