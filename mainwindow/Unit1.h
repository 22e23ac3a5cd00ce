#pragma once
// The main window: the clock panel, the media player and the calculator side
// by side at fixed positions, built from Unit1.ui. Its handlers are thin: each
// hands its event to the gadget it belongs to.

#include "calculator/Calculator.h"
#include "clock/LocalTime.h"
#include "mainwindow/CalculatorPanel.h"
#include "shell/TForm.h"
#include "ui_Unit1.h"

#include <QTime>

#include <functional>

class QTimer;
class TOpenDialog;

class TForm1 : public TForm, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The two components a Designer form cannot hold.
    TOpenDialog* OpenDialog1 = nullptr;
    QTimer* Timer1 = nullptr;

    void btnStartClick(QObject* Sender);
    void Timer1Timer(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button16Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    void Button4Click(QObject* Sender);
    void Button5Click(QObject* Sender);
    void Button6Click(QObject* Sender);
    void Button7Click(QObject* Sender);
    void Button8Click(QObject* Sender);
    void Button9Click(QObject* Sender);
    void Button10Click(QObject* Sender);
    void Button11Click(QObject* Sender);
    void Button12Click(QObject* Sender);
    void Button17Click(QObject* Sender);
    void Button13Click(QObject* Sender);
    void Button14Click(QObject* Sender);
    void Button15Click(QObject* Sender);

    // The calculator's state (display, PointEntered, PendingOp, FirstOperand).
    const Calculator& CalculatorState() const { return calculator_; }

    // Where the clock reads the local time; tests put a fixed time here.
    void SetTimeSource(std::function<QTime()> timeSource) { timeSource_ = std::move(timeSource); }

private:
    const Ui::TForm1& BuildComponents();
    void BindHandlers();

    CalculatorPanel calculatorPanel_;
    Calculator calculator_;
    LocalTime localTime_;
    std::function<QTime()> timeSource_;
    int shownSecond_ = -1;  // of the day, as the clock shows it; -1 before the first tick
};

// The one main window, owned by the application object.
extern TForm1* Form1;
