#pragma once
// The time-of-day readout: the captions of the clock panel for a local time,
// and writing them to its four labels. Reads no clock itself; the window's
// tick hands it the time.

#include <QString>
#include <QTime>

#include <string>

class TLabel;

struct ClockCaptions {
    std::string meridiem;  // "AM" for hours 0 to 12, "PM" for 13 to 23
    std::string hour;      // hour mod 12: midnight and noon both show "0"
    std::string minute;    // unpadded: "5", not "05"
    std::string second;
};

ClockCaptions CaptionsForTime(int hour, int minute, int second);

struct ClockLabels {
    TLabel& meridiem;
    TLabel& hour;
    TLabel& minute;
    TLabel& second;
};

// Writes the captions for `time`; a label whose text does not change is
// neither rewritten nor repainted. Tells whether any caption changed.
bool ShowTimeOfDay(const QTime& time, const ClockLabels& labels);

// The time the labels show, as one text to be read out: "Current Time:
// 3:07:45 PM" for "PM", "3", "7", "45". Minutes and seconds are read with two
// digits, as a time is written; the hour and the marker as shown (noon and
// midnight show hour 0: "Current Time: 0:30:05 AM").
QString ReadableTime(const ClockLabels& labels);
