#pragma once
// Calculator keys of the main window by caption, and clicks on them as the
// user makes them.

#include "calculator/Calculator.h"
#include "mainwindow/Unit1.h"

#include <QTest>

#include <iterator>
#include <optional>

// The button of the key whose caption is `caption`: "0" to "9", ".", "+",
// "-", "*", "/", "=" or "C"; null for any other character.
inline TButton* KeyFor(TForm1& form, QChar caption)
{
    // In the order of Key.
    static constexpr TButton* Ui::TForm1::*kButtons[] = {
        &TForm1::Button10, &TForm1::Button1,  &TForm1::Button2,  &TForm1::Button3,  &TForm1::Button4,
        &TForm1::Button5,  &TForm1::Button6,  &TForm1::Button7,  &TForm1::Button8,  &TForm1::Button9,
        &TForm1::Button11, &TForm1::Button12, &TForm1::Button13, &TForm1::Button14, &TForm1::Button15,
        &TForm1::Button17, &TForm1::Button16,
    };
    static_assert(std::size(kButtons) == static_cast<std::size_t>(Key::Clear) + 1);
    const std::optional<Key> key = KeyForCaption(caption.toLatin1());
    return key ? form.*kButtons[static_cast<int>(*key)] : nullptr;
}

// Clicks each key of `keys` (one character per key) on the window.
inline void ClickKeys(TForm1& form, const QString& keys)
{
    for (QChar key : keys) {
        TButton* button = KeyFor(form, key);
        QVERIFY2(button, qPrintable(QString(key)));
        QTest::mouseClick(button, Qt::LeftButton);
    }
}
