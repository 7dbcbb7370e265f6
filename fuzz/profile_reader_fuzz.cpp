// libFuzzer target: any bytes as a profile file must read without a crash, leave every value in
// 0..65535 and give a report that fits the text. That what was read writes out and reads back the
// same is profile_fixpoint_fuzz's part.
#include "capsule.h"
#include "fuzz_support.h"
#include "profile_file.h"

#include <cstdint>
#include <cstdlib>

namespace {

using fuzz::check;
using fuzz::freshCapsule;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    kw::Capsule capsule = freshCapsule();
    QString comment;
    kw::ProfileReadReport report;
    const std::int16_t state = kw::ReadProfileText(capsule, comment, input, &report);

    // The report describes the text: a stop lies within the lines read (or just after the limit), and
    // the ignored lines come before it, in order.
    const int lines = kw::ProfileLineCount(input);
    check(report.recognition == state);
    check(report.stopped() == (report.stoppedAtLine != 0));
    check(report.stoppedAtLine >= 0 && report.stoppedAtLine <= std::min(lines, kw::kProfileMaxLines + 1));
    check(report.stopReason != kw::ProfileReadStop::TooManyLines || report.stoppedAtLine == kw::kProfileMaxLines + 1);
    int previous = 0;
    for (const kw::ProfileIgnoredLine &line : report.ignoredLines) {
        check(line.number > previous && line.number <= std::min(lines, kw::kProfileMaxLines));
        check(!report.stopped() || line.number < report.stoppedAtLine);
        check(!line.text.isEmpty());
        previous = line.number;
    }

    for (int i = 0; i < kw::Capsule::kUsedRows; ++i)
        check(capsule.row(i).value >= 0 && capsule.row(i).value <= 65535);
    return 0;
}
