// The hint manager's input from the window system: what the pointer, the
// keyboard and modal windows do anywhere in the application, and a hint
// window that another client of the X server destroyed, unmapped or took
// away, turned into the hint manager's inputs.
#pragma once

#include <memory>

class THintManager;
class TLostWindowWatch;

// Watches the whole application for the hint manager from its construction
// to its destruction.
class THintInput {
public:
    explicit THintInput(THintManager& Hints);
    ~THintInput();
    THintInput(const THintInput&) = delete;
    THintInput& operator=(const THintInput&) = delete;

private:
    class TInputWatch;

    std::unique_ptr<TInputWatch> inputWatch_;
    std::unique_ptr<TLostWindowWatch> lostWindowWatch_;
};
