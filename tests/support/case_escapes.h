#pragma once
// The escapes of the recorded profile cases: \s \t \r \n \0 \\ \xNN
// \{N*unit}; \E is the empty text, and any other escaped character stands
// for itself. Shared by the case replayer and the fuzzers' seed maker.

#include <QByteArray>

#include <string>
#include <string_view>

namespace palquin::testing {

inline QByteArray unescape(std::string_view text)
{
    QByteArray out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char e = text[++i];
        switch (e) {
            case 's':
                out += ' ';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case '0':
                out += '\0';
                break;
            case 'E':
                break;
            case 'x':
                out += char(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
                i += 2;
                break;
            case '{': {
                const size_t star = text.find('*', i);
                const size_t close = text.find('}', star);
                const int count = std::stoi(std::string(text.substr(i + 1, star - i - 1)));
                const QByteArray unit = unescape(text.substr(star + 1, close - star - 1));
                for (int n = 0; n < count; ++n)
                    out += unit;
                i = close;
                break;
            }
            default:
                out += e;
                break;  // \\ and \"
        }
    }
    return out;
}

}  // namespace palquin::testing
