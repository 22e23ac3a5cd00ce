#include "clock/TimeOfDay.h"

#include "calculator/NumberText.h"
#include "shell/TLabel.h"

namespace {

void SetCaption(TLabel& label, const std::string& caption)
{
    label.SetCaption(QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())));
}

}  // namespace

// 12 still counts as morning: 12:30 shows "AM", "0", "30".
ClockCaptions CaptionsForTime(int hour, int minute, int second)
{
    return {hour > 12 ? "PM" : "AM", IntegerToText(hour % 12), IntegerToText(minute), IntegerToText(second)};
}

void ShowTimeOfDay(const QTime& time, const ClockLabels& labels)
{
    const ClockCaptions captions = CaptionsForTime(time.hour(), time.minute(), time.second());
    SetCaption(labels.meridiem, captions.meridiem);
    SetCaption(labels.hour, captions.hour);
    SetCaption(labels.minute, captions.minute);
    SetCaption(labels.second, captions.second);
}
