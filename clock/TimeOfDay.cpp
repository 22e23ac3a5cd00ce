/*
 * Splits a time into four captions, writes to the labels only those that differ, and composes the
 * readable text from the labels themselves, so that text is as old as the last ShowTimeOfDay().
 */
#include "clock/TimeOfDay.h"

#include "calculator/NumberText.h"
#include "shell/TLabel.h"

namespace {

bool SetCaption(TLabel& label, const std::string& caption)
{
    const QString text = QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size()));
    // The label's own text is the only record of what was shown last.
    if (label.text() == text)
        return false;
    label.SetCaption(text);
    return true;
}

QString TwoDigits(const QString& number)
{
    // "7" becomes "07", "45" stays, and an empty text gives "00".
    return number.size() < 2 ? number.rightJustified(2, u'0') : number;
}

}  // namespace

// 12 still counts as morning: 12:30 shows "AM", "0", "30".
ClockCaptions CaptionsForTime(int hour, int minute, int second)
{
    return {hour > 12 ? "PM" : "AM", IntegerToText(hour % 12), IntegerToText(minute), IntegerToText(second)};
}

bool ShowTimeOfDay(const QTime& time, const ClockLabels& labels)
{
    const ClockCaptions captions = CaptionsForTime(time.hour(), time.minute(), time.second());
    bool changed = SetCaption(labels.meridiem, captions.meridiem);
    // With || in place of |=, the first changed label would keep the later ones from being
    // written.
    changed |= SetCaption(labels.hour, captions.hour);
    changed |= SetCaption(labels.minute, captions.minute);
    changed |= SetCaption(labels.second, captions.second);
    return changed;
}

QString ReadableTime(const ClockLabels& labels)
{
    return QStringLiteral("Current Time: %1:%2:%3 %4")
        .arg(labels.hour.text(), TwoDigits(labels.minute.text()), TwoDigits(labels.second.text()),
             labels.meridiem.text());
}
