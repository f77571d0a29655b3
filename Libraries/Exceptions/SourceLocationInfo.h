#pragma once

#include <string>

// Where in the source something happened: file, line and the enclosing
// function. Prints in one fixed form used by log lines and error texts.
class SourceLocationInfo
{
public:
    SourceLocationInfo(std::string file, int line, std::string function);
    virtual ~SourceLocationInfo() = default;

    SourceLocationInfo(const SourceLocationInfo&) = default;
    SourceLocationInfo(SourceLocationInfo&&) = default;
    SourceLocationInfo& operator=(const SourceLocationInfo&) = default;
    SourceLocationInfo& operator=(SourceLocationInfo&&) = default;

    // "<file name>:<line> --- <function>()"
    std::string getText() const;
    // "<function>():<line>"
    std::string getShortText() const;
    // A location that was never filled in: no file or line 0.
    bool isEmpty() const;

    // Cuts a full signature down to the qualified name: drop everything from
    // the first "(" and keep what follows the last blank before it. An
    // anonymous namespace reads "{anonymous}" whichever compiler wrote it.
    static std::string trimFunctionName(std::string function);

    std::string m_file;
    int m_line = 0;
    std::string m_function;
};
