#include "runtime_errors.h"

#include <algorithm>
#include <iterator>

namespace kw {

namespace {

struct RuntimeErrorText
{
    int code;
    const char *text;
};

constexpr RuntimeErrorText kRuntimeErrors[] = {
    {3, "Return without GoSub"},
    {5, "Invalid procedure call or argument"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {28, "Out of stack space"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {74, "Can't rename with different drive"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};

} // namespace

QString RuntimeErrorDescription(int code)
{
    const auto it = std::find_if(std::begin(kRuntimeErrors), std::end(kRuntimeErrors),
                                 [code](const RuntimeErrorText &e) { return e.code == code; });
    if (it == std::end(kRuntimeErrors))
        return QStringLiteral("Application-defined or object-defined error");
    return QString::fromLatin1(it->text);
}

} // namespace kw
