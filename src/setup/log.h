// Where the setup logic tells what it did: the messages a person reads (a box in the window,
// a line of the unattended run's log) and the unattended run's notes.
#pragma once

#include <string>

namespace prumo {

// What a message is about; the window gives each kind its caption and icon.
enum class MessageKind {
    Warning,       // a condition the tool checks: "Atenção"
    Confirmation,  // the save is done: "Confirmação"
    Error,         // an operation failed: the application's title, the error icon
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // A modal box owned by the main window, with an OK button; returns when it is closed.
    virtual void Show(MessageKind kind, const std::string& text) = 0;
};

// Where the unattended run tells its steps; the window keeps no log.
class Log {
public:
    virtual ~Log() = default;
    virtual void Note(const std::string& line) = 0;
};

// A log that keeps nothing.
class NoLog : public Log {
public:
    void Note(const std::string&) override {}
};

}  // namespace prumo
