// Where an unattended run tells what it does: a log file it appends to, and the console of
// the program that started it, when there is one. Prumo.exe stays a GUI program: it attaches
// to its parent's console rather than having one of its own.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "handles.h"
#include "setup/ports/log.h"
#include "setup/ports/message_boxes.h"
#include "setup/text/errors.h"

namespace prumo::win32 {

// The standard output Prumo was given (a file or pipe a deployment tool redirected), or the
// console of the process that started it; writes nothing when there is neither.
class ConsoleOutput {
public:
    ConsoleOutput();
    // Writes the UTF-8 text, "\n" ending each line.
    void Write(const std::string& text);

private:
    HANDLE output_ = nullptr;
    UniqueHandle owned_;  // CONOUT$ of the parent's console, when opened here
    bool console_ = false;
};

// A timestamped line a step ("2026-12-14T10:22:33-03:00 ..."), in UTF-8, to the console and to the
// log file when there is one; the messages a box would show are written in the same words.
class RunLog : public Log, public MessageBoxes {
public:
    explicit RunLog(ConsoleOutput& console) : console_(console) {}
    // Appends to `path` from now on; the system's reason when it cannot be opened. A link,
    // or a file with more than one name, is refused.
    SystemError OpenFile(const std::wstring& path);

    void Note(const std::string& line) override;
    void Show(MessageKind kind, const std::string& text) override;

private:
    ConsoleOutput& console_;
    UniqueHandle file_;
};

// The moment as the log's lines begin: local time in ISO 8601 with its offset from UTC
// ("2026-12-14T21:43:05-03:00").
std::string Timestamp();

// Whether `file` lies in `folder` or below it.
bool IsInsideFolder(const std::wstring& file, const std::wstring& folder);

}  // namespace prumo::win32
