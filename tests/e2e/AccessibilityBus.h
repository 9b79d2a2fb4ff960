// A D-Bus session bus of the test's own, on which the accessibility bus and
// its registry start when first asked for, and the reading of Tessivo
// through AT-SPI as a screen reader does it (tests/e2e/atspi_probe.py).
#pragma once

#include "support/TestPipe.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct AccessibleNode {
    std::string Role;
    std::string Name;
    std::string Description;
    bool Showing = false;
    bool Focused = false;
    // The name of the top-level window the node is in.
    std::string Window;
    // What an editable node holds.
    std::string Text;
};

// The names of the push buttons in the named top-level window, in the
// tree's order.
std::vector<std::string> PushButtonsIn(const std::vector<AccessibleNode>& Tree, const std::string& Window);

struct AccessibleEvent {
    std::string Type;
    int Detail = 0;
    std::string Role;
    std::string Name;
};

class AccessibilityBus {
public:
    AccessibilityBus();
    // Stops the listener, then the bus and everything it started.
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Environment entries that put a program on this bus with Qt's
    // accessibility on.
    std::vector<std::string> Environment() const;

    // Tessivo's accessible tree as the registry gives it now, depth first.
    std::vector<AccessibleNode> Tree() const;
    // Reads the tree until Done holds for it, and returns the last one read.
    std::vector<AccessibleNode> WaitForTree(std::chrono::milliseconds Within,
        const std::function<bool(const std::vector<AccessibleNode>&)>& Done) const;

    // Registers a listener for the events a screen reader follows. Before
    // Tessivo starts, so that Qt knows of it from its start.
    void Listen();
    // Waits for the next event that matches, dropping the events before it;
    // false when none came within the time.
    bool WaitForEvent(std::chrono::milliseconds Within, const std::function<bool(const AccessibleEvent&)>& Matches);

private:
    void ReadEvents();
    void StopListener();

    std::string folder_;
    std::string address_;
    int daemonPid_ = -1;
    int listenerPid_ = -1;
    int listenerInput_ = -1;
    TestPipe listenerOutput_;
    std::vector<AccessibleEvent> events_;
};
