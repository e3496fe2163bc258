#!/usr/bin/python3
"""Reads an iCalendar file with two Python readers, icalendar and vobject,
and prints its events as both see them, one block per event in file order:

    UID <uid>
    START <YYYYMMDD> | <YYYYMMDDTHHMMSSZ>
    END <same forms>        (DTEND, or DTSTART plus DURATION)
    SUMMARY <text>
    DESCRIPTION <line>      (one line each)
    LOCATION <text>         (when there is one)

Exit status 1, with the difference, when the two readers disagree."""

import datetime
import sys

import icalendar
import vobject


def when(value):
    if isinstance(value, datetime.datetime):
        if value.tzinfo is None:
            return value.strftime("%Y%m%dT%H%M%S") + " floating"
        return value.astimezone(datetime.timezone.utc).strftime("%Y%m%dT%H%M%SZ")
    return value.strftime("%Y%m%d")


def block(uid, start, end, summary, description, location):
    out = ["UID " + uid, "START " + when(start), "END " + when(end), "SUMMARY " + summary]
    out += ["DESCRIPTION " + line for line in description.split("\n")] if description else []
    if location:
        out.append("LOCATION " + location)
    return out


def with_icalendar(data):
    cal = icalendar.Calendar.from_ical(data)
    out = []
    for ev in cal.walk("VEVENT"):
        start = ev.decoded("DTSTART")
        end = ev.decoded("DTEND") if "DTEND" in ev else start + ev.decoded("DURATION")
        out += block(str(ev["UID"]), start, end, str(ev["SUMMARY"]),
                     str(ev.get("DESCRIPTION", "")), str(ev.get("LOCATION", "")))
    return out


def with_vobject(data):
    cal = vobject.readOne(data.decode("utf-8"))
    out = []
    for ev in getattr(cal, "vevent_list", []):
        start = ev.dtstart.value
        end = ev.dtend.value if hasattr(ev, "dtend") else start + ev.duration.value
        description = ev.description.value if hasattr(ev, "description") else ""
        location = ev.location.value if hasattr(ev, "location") else ""
        out += block(ev.uid.value, start, end, ev.summary.value, description, location)
    return out


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    first, second = with_icalendar(data), with_vobject(data)
    if first != second:
        print("icalendar and vobject read the file differently:")
        for a, b in zip(first + [""] * len(second), second + [""] * len(first)):
            if a != b:
                print("icalendar: " + a)
                print("vobject:   " + b)
                break
        return 1
    print("\n".join(first))
    return 0


if __name__ == "__main__":
    sys.exit(main())
