/*
 * Formats steps in a hint's life as text and sends them to a Qt logging category. The Trace
 * functions first ask HintTraceOn, then build their text from what the caller passes and hand it
 * to Print, the one way out to the log. The only state is the category itself, so what a line says
 * depends on when THintManager calls: it traces a hide while the window is still visible, and a
 * show once the window has its final bounds.
 */
#include "classlib/HintTrace.h"

#include "classlib/Controls.h"
#include "classlib/HintClock.h"
#include "classlib/SysUtils.h"
#include "classlib/private/QtBridge.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <string>

// Debug messages stay off unless the rules turn them on.
Q_LOGGING_CATEGORY(HintsCategory, "tessivo.hints", QtInfoMsg)

namespace {

void Print(const THintClock& Clock, const std::string& Step)
{
    // Step goes in as an argument, not as the format, so a percent sign in a hint's text prints as
    // it is.
    qCDebug(HintsCategory, "%lld %s", Clock.Now(), Step.c_str());
}

// A text as one line of the trace: up to its first line break, quoted, with
// what control characters are left in it escaped.
std::string Quoted(const std::string& Text)
{
    // Without a line break the search gives npos, and substr then takes the whole text.
    return '"' + EscapeControlCharacters(Text.substr(0, Text.find_first_of("\r\n"))) + '"';
}

std::string PointText(TPoint Point)
{
    return std::to_string(Point.X) + "," + std::to_string(Point.Y);
}

std::string ClassText(const THintWindowClass* Class)
{
    return Class ? std::string(Class->ClassName()) : "none";
}

std::string ControlName(const TControl& Control)
{
    return Control.Name().empty() ? std::string(Control.ClassName()) : EscapeControlCharacters(Control.Name());
}

void AddChange(std::string& Changes, std::string_view Field, const std::string& From, const std::string& To)
{
    if (From == To)
        return;
    // The leading space joins the first change to "event changed" in the caller; later ones follow
    // a comma, as in "event changed hide time-out 2500 -> 0, text "A" -> "B"".
    Changes += Changes.empty() ? " " : ", ";
    Changes += std::string(Field) + " " + From + " -> " + To;
}

} // namespace

std::string_view HideReasonName(THideReason Reason)
{
    // The result is dereferenced with no test for the end, so a new THideReason needs its entry in
    // HideReasonNames.
    return std::ranges::find(HideReasonNames, Reason, &std::pair<THideReason, std::string_view>::first)->second;
}

bool HintTraceOn()
{
    return HintsCategory().isDebugEnabled();
}

void TurnHintTraceOn()
{
    // Replaces any rules an earlier setFilterRules call installed.
    QLoggingCategory::setFilterRules(QStringLiteral("tessivo.hints.debug=true"));
}

void TraceWindowSystem(const THintClock& Clock)
{
    if (!HintTraceOn())
        return;
    if (OnWayland())
        Print(Clock, "window system Wayland, positions in the main window's frame");
    else
        Print(Clock, "window system " + std::string(OnX11() ? "X11" : qPrintable(QGuiApplication::platformName())));
}

void TraceRest(const THintClock& Clock, const TControl& Control, THintSource Source, int Pause)
{
    if (!HintTraceOn())
        return;
    const char* by = Source == THintSource::Pointer ? "pointer" : "keyboard";
    Print(Clock, "rest " + ControlName(Control) + " by " + by + ", pause " + std::to_string(Pause) + " ms");
}

void TraceShowHintEvent(
    const THintClock& Clock, const THintInfo& Before, const THintInfo& After, const std::string& Text, bool CanShow)
{
    if (!HintTraceOn())
        return;
    if (!CanShow) {
        Print(Clock, "event refused the hint");
        return;
    }
    std::string changes;
    AddChange(changes, "colour", ColorToString(Before.HintColor), ColorToString(After.HintColor));
    AddChange(changes, "hide time-out", std::to_string(Before.HideTimeout), std::to_string(After.HideTimeout));
    AddChange(changes, "class", ClassText(Before.HintWindowClass), ClassText(After.HintWindowClass));
    // The event's text travels apart from the record, so After.HintStr is not looked at. Quoted
    // cuts both sides at the first line break: a change further down the text goes untold.
    AddChange(changes, "text", Quoted(Before.HintStr), Quoted(Text));
    AddChange(changes, "position", PointText(Before.HintPos), PointText(After.HintPos));
    Print(Clock, changes.empty() ? "event changed nothing" : "event changed" + changes);
}

void TraceShow(const THintClock& Clock, std::string_view WindowClass, const std::string& Text, const TRect& Rect,
    TColor Color, int HideTimeout)
{
    if (!HintTraceOn())
        return;
    // Zero or less matches THintManager::BeginState, which then starts no clock.
    const std::string hides = HideTimeout > 0 ? "hides after " + std::to_string(HideTimeout) + " ms" : "hides by no time";
    Print(Clock, "show " + std::string(WindowClass) + " " + Quoted(Text) + " at " + PointText({Rect.Left, Rect.Top})
            + " size " + std::to_string(Rect.Width()) + "x" + std::to_string(Rect.Height()) + ", colour "
            + ColorToString(Color) + ", " + hides);
}

void TraceHide(const THintClock& Clock, THideReason Reason)
{
    if (!HintTraceOn())
        return;
    Print(Clock, "hide reason=" + std::string(HideReasonName(Reason)));
}

void TracePaintFailure(const THintClock& Clock, const std::string& Message)
{
    if (!HintTraceOn())
        return;
    // The message names the picture's folder, whose name may hold any byte.
    Print(Clock, "paint failed: " + EscapeControlCharacters(Message));
}
