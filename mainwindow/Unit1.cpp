#include "mainwindow/Unit1.h"

#include "calculator/DecimalSeparator.h"
#include "calculator/Exception.h"
#include "calculator/FloatEnvironment.h"
#include "clock/TimeOfDay.h"
#include "media/TMediaPlayer.h"
#include "media/TOpenDialog.h"
#include "shell/TApplication.h"

#include <QAbstractButton>
#include <QTimer>

TForm1* Form1 = nullptr;

namespace {

// Which handler each button's click calls. Every handler serves exactly one
// button.
struct ClickBinding {
    TButton* Ui::TForm1::*button;
    void (TForm1::*handler)(QObject*);
};

constexpr ClickBinding kClickBindings[] = {
    {&TForm1::btnStart, &TForm1::btnStartClick},
    {&TForm1::Button1, &TForm1::Button1Click},
    {&TForm1::Button2, &TForm1::Button2Click},
    {&TForm1::Button3, &TForm1::Button3Click},
    {&TForm1::Button4, &TForm1::Button4Click},
    {&TForm1::Button5, &TForm1::Button5Click},
    {&TForm1::Button6, &TForm1::Button6Click},
    {&TForm1::Button7, &TForm1::Button7Click},
    {&TForm1::Button8, &TForm1::Button8Click},
    {&TForm1::Button9, &TForm1::Button9Click},
    {&TForm1::Button10, &TForm1::Button10Click},
    {&TForm1::Button11, &TForm1::Button11Click},
    {&TForm1::Button12, &TForm1::Button12Click},
    {&TForm1::Button13, &TForm1::Button13Click},
    {&TForm1::Button14, &TForm1::Button14Click},
    {&TForm1::Button15, &TForm1::Button15Click},
    {&TForm1::Button16, &TForm1::Button16Click},
    {&TForm1::Button17, &TForm1::Button17Click},
};

constexpr int kTimer1IntervalMs = 10;

}  // namespace

// The Designer form is built first, inside the initialiser list, because the
// calculator's view refers to its widgets.
TForm1::TForm1(QWidget* parent)
    : TForm(parent),
      calculatorPanel_(BuildComponents()),
      calculator_(calculatorPanel_),
      timeSource_([this] { return localTime_.Now(); })
{
    // The calculator computes in this state from the window's creation on; a
    // processor that does not take it fails the creation.
    InitFloatEnvironment();
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimer1IntervalMs);

    BindHandlers();
    Loaded();
    Panel2->SetAccessibleText([this] { return ReadableTime({*Label2, *Label5, *Label6, *Label7}); });

    calculator_.SetDecimalSeparator(UserDecimalSeparator());
    connect(this, &TForm::LocaleChanged, this, [this] { calculator_.SetDecimalSeparator(UserDecimalSeparator()); });
}

TForm1::~TForm1() = default;

const Ui::TForm1& TForm1::BuildComponents()
{
    setupUi(this);
    return *this;
}

void TForm1::BindHandlers()
{
    for (const ClickBinding& binding : kClickBindings) {
        TButton* button = this->*binding.button;
        connect(button, &QAbstractButton::clicked, this, [this, button, handler = binding.handler] {
            TApplication::Guarded([&] { (this->*handler)(button); });
        });
    }
    connect(Timer1, &QTimer::timeout, this, [this] { TApplication::Guarded([this] { Timer1Timer(Timer1); }); });
    // The timer is armed as soon as its handler is bound; ticks are served
    // once the event loop runs.
    Timer1->start();
    if (!Timer1->isActive())
        throw Exception("Error reading Timer1.OnTimer: Not enough timers available");
}

void TForm1::btnStartClick(QObject*)
{
    ChooseAndOpenMedia(*OpenDialog1, *MediaPlayer1);
}

// The panel shows whole seconds and the timer ticks a hundred times a
// second: the ticks within the second already shown end at the comparison.
void TForm1::Timer1Timer(QObject*)
{
    const int second = timeSource_().msecsSinceStartOfDay() / 1000;
    if (second == shownSecond_)
        return;
    shownSecond_ = second;
    if (ShowTimeOfDay(QTime::fromMSecsSinceStartOfDay(second * 1000), {*Label2, *Label5, *Label6, *Label7}))
        Panel2->AccessibleTextChanged();
}

void TForm1::Button1Click(QObject*) { calculator_.Press(Key::Digit1); }
void TForm1::Button2Click(QObject*) { calculator_.Press(Key::Digit2); }
void TForm1::Button3Click(QObject*) { calculator_.Press(Key::Digit3); }
void TForm1::Button4Click(QObject*) { calculator_.Press(Key::Digit4); }
void TForm1::Button5Click(QObject*) { calculator_.Press(Key::Digit5); }
void TForm1::Button6Click(QObject*) { calculator_.Press(Key::Digit6); }
void TForm1::Button7Click(QObject*) { calculator_.Press(Key::Digit7); }
void TForm1::Button8Click(QObject*) { calculator_.Press(Key::Digit8); }
void TForm1::Button9Click(QObject*) { calculator_.Press(Key::Digit9); }
void TForm1::Button10Click(QObject*) { calculator_.Press(Key::Digit0); }
void TForm1::Button11Click(QObject*) { calculator_.Press(Key::Point); }
void TForm1::Button12Click(QObject*) { calculator_.Press(Key::Add); }
void TForm1::Button13Click(QObject*) { calculator_.Press(Key::Subtract); }
void TForm1::Button14Click(QObject*) { calculator_.Press(Key::Multiply); }
void TForm1::Button15Click(QObject*) { calculator_.Press(Key::Divide); }
void TForm1::Button16Click(QObject*) { calculator_.Press(Key::Clear); }
void TForm1::Button17Click(QObject*) { calculator_.Press(Key::Equals); }
