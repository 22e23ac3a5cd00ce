#pragma once
// Calculator keys of the main window by caption, and clicks on them as the
// user makes them.

#include "mainwindow/Unit1.h"

#include <QAbstractButton>
#include <QHash>
#include <QTest>

// The key whose caption is `key`: "0" to "9", ".", "+", "-", "*", "/", "C"
// or "=".
inline QAbstractButton* KeyFor(TForm1& form, QChar key)
{
    static const QHash<QChar, QString> operators{{u'.', "Button11"}, {u'+', "Button12"}, {u'-', "Button13"},
                                                 {u'*', "Button14"}, {u'/', "Button15"}, {u'C', "Button16"},
                                                 {u'=', "Button17"}, {u'0', "Button10"}};
    const QString name = operators.value(key, QStringLiteral("Button%1").arg(key));
    return form.findChild<QAbstractButton*>(name);
}

// Clicks each key of `keys` (one character per key) on the window.
inline void ClickKeys(TForm1& form, const QString& keys)
{
    for (QChar key : keys) {
        QAbstractButton* button = KeyFor(form, key);
        QVERIFY2(button, qPrintable(QString(key)));
        QTest::mouseClick(button, Qt::LeftButton);
    }
}
