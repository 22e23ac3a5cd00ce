#pragma once
// The application object: builds the main window, runs the event loop and
// turns every failure that leaves an event into one error box, after which
// the program carries on. Nothing that goes wrong in a handler ever unwinds
// into Qt's own code.

#include <QApplication>
#include <QString>

#include <exception>
#include <memory>
#include <utility>

class QWidget;

class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The running application object, or null when there is none or it is a
    // plain QApplication.
    static TApplication* Instance();

    // Carries out the deferred initialisation registered with the application
    // object; the program registers none, so it does nothing.
    void Initialize();

    // Creates the main window into `reference`. On failure `reference` is
    // left null and the exception passes on to the caller.
    template <class Form>
    void CreateForm(Form*& reference)
    {
        reference = nullptr;
        auto form = std::make_unique<Form>();
        reference = form.get();
        mainForm_ = std::move(form);
    }

    // Shows the main window and runs the event loop until it is closed.
    void Run();

    // The whole life of the program: initialise, create the main window into
    // `reference`, run. A failure on the way is shown in the error box and
    // ends it. Always 0, the program's exit code.
    template <class Form>
    int RunProgram(Form*& reference)
    {
        try {
            Initialize();
            CreateForm(reference);
            Run();
        } catch (...) {
            HandleException(std::current_exception());
        }
        return 0;
    }


    // The caption of every error box: derived from the program file's name.
    const QString& Title() const { return title_; }

    // Runs `handler` and reports anything it throws; never throws itself.
    template <class Handler>
    static void Guarded(Handler&& handler) noexcept
    {
        try {
            std::forward<Handler>(handler)();
        } catch (...) {
            Report(std::current_exception());
        }
    }

    // Shows `failure` in the error box of the running application; never
    // throws.
    static void Report(std::exception_ptr failure) noexcept;

    bool notify(QObject* receiver, QEvent* event) override;

private:
    // Shows `failure` in the error box after releasing any mouse grab.
    void HandleException(std::exception_ptr failure);


    QString title_;
    std::unique_ptr<QWidget> mainForm_;
};
