// libFuzzer target: any bytes as a profile file must read without a crash, leave every value in
// 0..65535 and write out again as a file that reads back to the same values.
#include "capsule.h"
#include "profile_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kw::Capsule capsule;
    QString comment;
    kw::ReadProfileText(capsule, comment, QByteArrayView(data, qsizetype(size)));

    kw::Capsule reread;
    QString rereadComment;
    const QByteArray written = kw::FormatProfileFile(capsule, QString());
    if (kw::ReadProfileText(reread, rereadComment, written) != kw::kProfileRecognised)
        std::abort();
    for (int i = 0; i < kw::Capsule::kUsedRows; ++i) {
        const kw::PropertyRecord &row = capsule.row(i);
        if (row.value < 0 || row.value > 65535)
            std::abort();
        // Identity rows are not written; every profile row must come back unchanged.
        if (row.status == -1 && reread.row(i).value != row.value)
            std::abort();
    }
    return 0;
}
