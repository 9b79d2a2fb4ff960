// The life of every hint, told step by step on Qt's logging category
// "tessivo.hints": the window system, as the trace starts; a control coming
// to rest under the pointer or the keyboard, the show-hint event's changes,
// the hint shown, the hint hidden with its reason, and a failed paint. Each line starts with the hint
// clock's milliseconds since the program's start. While the category is off
// nothing is formatted: every function returns at once.
#pragma once

#include "classlib/Graphics.h"
#include "classlib/HintInfo.h"
#include "classlib/HintVocabulary.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

class TControl;
// The hint manager's timer (classlib/HintClock.h).
class THintClock;

// The word the trace prints for each hide reason: the one list of them,
// which the help text lists too.
inline constexpr std::array<std::pair<THideReason, std::string_view>, 12> HideReasonNames{{
    {THideReason::TimeOut, "time-out"},
    {THideReason::PointerLeft, "pointer-left"},
    {THideReason::Press, "press"},
    {THideReason::Wheel, "wheel"},
    {THideReason::Key, "key"},
    {THideReason::Escape, "esc"},
    {THideReason::Deactivation, "deactivation"},
    {THideReason::ModalWindow, "modal-window"},
    {THideReason::ControlFreed, "control-freed"},
    {THideReason::ClassChanged, "class-changed"},
    {THideReason::Replaced, "replaced"},
    {THideReason::Failure, "failure"},
}};

std::string_view HideReasonName(THideReason Reason);

// Whether the category prints its debug messages.
bool HintTraceOn();
// Turns the category on, as the command line's --trace-hints asks.
void TurnHintTraceOn();

// The window system the program runs on, told once as the trace starts: a
// Wayland client knows where its windows stand only in its main window's
// own frame, and the positions the trace tells are then in that frame.
void TraceWindowSystem(const THintClock& Clock);
void TraceRest(const THintClock& Clock, const TControl& Control, THintSource Source, int Pause);
// The show-hint event's verdict: the fields it changed, from the record it
// got (Before, with the text in its HintStr) to the one it left (After and
// Text); that it changed nothing; or that it refused the hint.
void TraceShowHintEvent(
    const THintClock& Clock, const THintInfo& Before, const THintInfo& After, const std::string& Text, bool CanShow);
void TraceShow(const THintClock& Clock, std::string_view WindowClass, const std::string& Text, const TRect& Rect,
    TColor Color, int HideTimeout);
void TraceHide(const THintClock& Clock, THideReason Reason);
// Message is what the error box shows.
void TracePaintFailure(const THintClock& Clock, const std::string& Message);
