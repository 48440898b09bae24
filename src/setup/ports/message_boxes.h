// The messages a person reads, as the setup logic shows them: a box in the window, a line of
// the unattended run's log.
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

}  // namespace prumo
