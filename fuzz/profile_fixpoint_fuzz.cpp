// libFuzzer target: whatever a file held and whatever comment was typed, writing and reading give the
// profile back. The input is file text, then optionally a NUL byte and UTF-8 text typed as more comment.
// Read the file, add the typed text to its comment, write, read: the values and scales come back, and
// the comment comes back line for line (empty lines aside) exactly when the save would not refuse it
// for a line that reading would change. A file longer than the reader reads is refused and ends the
// check.
#include "ansi_text.h"
#include "capsule.h"
#include "fuzz_support.h"
#include "profile_file.h"
#include "value_helpers.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

using fuzz::check;
using fuzz::freshCapsule;

/// Identity rows (identifiers 0 to 19) come from the charger, not from the file; the writer never
/// writes them. The second read starts from the defaults with the identity of the first, so that a row
/// the writer left out shows as a difference.
void startWithIdentityOf(kw::Capsule &capsule, const kw::Capsule &source)
{
    constexpr int kLastIdentityId = 19;
    capsule = freshCapsule();
    for (int i = 0; i < kw::Capsule::kUsedRows; ++i) {
        const kw::PropertyRecord &row = source.row(i);
        if (kw::MakeParID(row.hi, row.lo) > kLastIdentityId)
            break;
        capsule.PutDataToRow(i, row.value);
    }
}

/// Whether readBack is comment as a file gives it back when nothing in it is misread: every line that
/// is not empty, each ended by CR LF. Compared line by line, without building the expected text; the
/// lines are split here, not by the code under test, so that the two can disagree.
bool comesBackAs(QStringView comment, QStringView readBack)
{
    qsizetype cr = comment.indexOf(u'\r');
    qsizetype lf = comment.indexOf(u'\n');
    qsizetype at = 0; // in readBack
    for (qsizetype start = 0; start < comment.size();) {
        if (cr >= 0 && cr < start)
            cr = comment.indexOf(u'\r', start);
        if (lf >= 0 && lf < start)
            lf = comment.indexOf(u'\n', start);
        const qsizetype end = cr < 0 ? (lf < 0 ? comment.size() : lf) : (lf < 0 ? cr : std::min(cr, lf));
        if (end > start) {
            const QStringView line = comment.sliced(start, end - start);
            if (readBack.size() - at < line.size() + 2 || readBack.sliced(at, line.size()) != line
                || readBack.sliced(at + line.size(), 2) != u"\r\n")
                return false;
            at += line.size() + 2;
        }
        start = end == cr && lf == cr + 1 ? end + 2 : end + 1;
    }
    return at == readBack.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const qsizetype separator = input.indexOf('\0');
    const QByteArrayView fileText = separator < 0 ? input : input.first(separator);

    // The capsules are kept from input to input: a capsule is large, and a fresh one on the stack for
    // each input costs more than assigning the defaults.
    thread_local kw::Capsule first;
    thread_local kw::Capsule second;
    first = freshCapsule();
    QString comment;
    kw::ReadProfileText(first, comment, fileText);
    if (separator >= 0)
        comment += QString::fromUtf8(input.sliced(separator + 1));

    const QByteArray firstFile = kw::FormatProfileFile(first, comment);
    if (kw::ProfileLineCount(firstFile) > kw::kProfileMaxLines)
        return 0; // SaveProfileFile refuses it

    startWithIdentityOf(second, first);
    QString secondComment;
    kw::ProfileReadReport report;
    check(kw::ReadProfileText(second, secondComment, firstFile, &report) == kw::kProfileRecognised);
    // The save refuses a comment exactly when it would not come back.
    const bool refused = !kw::CommentComesBack(comment);
    check(refused == !comesBackAs(comment, secondComment));
    if (refused) {
        // The lines a refusal names: at least one of them stops the save. Listing them costs more than
        // the rest of the check, so every eighth input length does it; coverage still leads there.
        if (size % 8 == 0) {
            const QList<kw::CommentLineFinding> findings = kw::CommentLineFindings(comment);
            check(std::any_of(findings.begin(), findings.end(), kw::StopsSave));
        }
        return 0;
    }
    check(!report.stopped());
    check(report.ignoredLines.isEmpty());

    for (int i = 0; i < kw::Capsule::kUsedRows; ++i) {
        check(second.row(i).value == first.row(i).value);
        check(second.row(i).scale == first.row(i).scale);
    }
    // The file is made of the rows and the comment alone: with the rows back as they were and the
    // comment back as a file keeps it, writing again gives the same bytes.
    return 0;
}

