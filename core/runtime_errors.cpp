/*
 * Turns a run-time error number or an errno value into readable text. Both tables pair numbers
 * with string-table ids, and one search serves them both. Language then adds its offset to the id
 * it found and fetches the text. A run-time number without a row gets a general text, an errno
 * value without one the system's own message.
 */
#include "runtime_errors.h"

#include "string_table.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace kw {

namespace {

/// A number and the string-table id of its text.
struct NumberText
{
    int number;
    int textId;
};

constexpr NumberText kRuntimeErrors[] = {
    {3, 4520},  {5, 4521},  {6, 4522},  {7, 4523},  {9, 4524},  {11, 4525}, {13, 4526}, {14, 4527}, {28, 4528},
    {51, 4529}, {52, 4530}, {53, 4531}, {54, 4532}, {55, 4533}, {57, 4534}, {58, 4535}, {61, 4536}, {62, 4537},
    {67, 4538}, {68, 4539}, {70, 4540}, {71, 4541}, {74, 4542}, {75, 4543}, {76, 4544},
};
constexpr int kTextOtherRuntimeError = 4545;

constexpr NumberText kSystemErrors[] = {
    {ENOENT, 4550}, {EACCES, 4551}, {EPERM, 4552}, {EROFS, 4553}, {ENOSPC, 4554},
    {EISDIR, 4555}, {ENOTDIR, 4556}, {EFBIG, 4557}, {EIO, 4558},
#ifdef EDQUOT
    {EDQUOT, 4559},
#endif
};

// Null when no row has the number, which both callers test for. The scan is linear, so rows may
// stand in any order.
const NumberText *find(const NumberText *first, const NumberText *last, int number)
{
    const NumberText *it = std::find_if(first, last, [number](const NumberText &e) { return e.number == number; });
    return it == last ? nullptr : it;
}

} // namespace

QString RuntimeErrorDescription(int code, int languageOffset)
{
    const NumberText *e = find(std::begin(kRuntimeErrors), std::end(kRuntimeErrors), code);
    return Language(languageOffset).GetResText(e ? e->textId : kTextOtherRuntimeError);
}

QString RuntimeErrorDescription(int code)
{
    return RuntimeErrorDescription(code, Language::kEnglish);
}

QString SystemErrorText(int osError, int languageOffset)
{
    const NumberText *e = find(std::begin(kSystemErrors), std::end(kSystemErrors), osError);
    // Only German comes from the table: ENOENT with kEnglish goes to qt_error_string.
    if (e && languageOffset == Language::kGerman)
        return Language(languageOffset).GetResText(e->textId);
    return qt_error_string(osError);
}

} // namespace kw
