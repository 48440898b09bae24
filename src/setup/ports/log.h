// Where the unattended run tells its steps; the window keeps no log.
#pragma once

#include <string>

namespace prumo {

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
