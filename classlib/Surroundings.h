// What the program needs of the process it starts in and of the desktop
// around it, seen to before the window system opens: its standard streams,
// descriptors and threads to spare, and desktop services that answer.
#pragma once

#include <chrono>
#include <string>

// How long the session bus may take to answer before the program goes on
// without it: accessibility and the desktop's theme are worth a short wait,
// not a frozen start.
inline constexpr std::chrono::seconds SessionBusAnswerLimit{2};

// Opens each standard stream the program was started without (0, 1 or 2)
// on /dev/null, before the program opens anything: a file, a socket or the
// display's connection would otherwise take its number, and what is written
// to the stream would go into it. Returns whether standard output was
// closed, which no write to it can then reach.
bool OpenClosedStandardStreams();

// Raises Exception, saying what is missing, when fewer than Count file
// descriptors can be opened: Qt and GLib abort the program when they find
// none as they start.
void RequireFreeDescriptors(int Count);

// Raises Exception, saying what is missing, when Count more threads cannot
// run at once: Qt waits for ever on a thread it could not start.
void RequireThreads(int Count);

// Goes on without a session bus that does not answer within
// SessionBusAnswerLimit: the bus is then named as one that fails at once,
// so that Qt's accessibility and the desktop's theme do not wait on it
// while the window is made. Returns the line that says so, or nothing when
// the bus answered or there is none.
std::string GiveUpASilentSessionBus();

// How long the Wayland compositor may take to answer before it is taken to
// be unable to serve: the same short wait as the session bus's.
inline constexpr std::chrono::seconds CompositorAnswerLimit{2};

// Asks the Wayland compositor that WAYLAND_DISPLAY names for one round
// trip, the first thing every client asks, and waits for its answer no
// longer than CompositorAnswerLimit. Returns why it cannot serve (not
// named, not there, refusing, hanging up, silent), or nothing when it
// answered.
std::string WhyNoWaylandCompositor();

// Tessivo keeps nothing between runs, so it has no use for a session
// manager, and does not wait on one: Qt is not told where it is.
void ForgoTheSessionManager();
