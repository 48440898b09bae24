// The firewall double's rules file, as the double writes it and the tests read it: UTF-8, one
// rule a line, its fields separated by tabs.
#pragma once

#include <string>
#include <vector>

namespace prumo::firewall_double {

// Each line's fields, in order.
inline std::vector<std::vector<std::string>> RuleLines(const std::string& bytes)
{
    std::vector<std::vector<std::string>> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        std::vector<std::string>& fields = lines.emplace_back();
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        start = end + 1;
    }
    return lines;
}

}  // namespace prumo::firewall_double
