/*
 * Sorts a ResultsError into lasting or passing trouble and turns it into a message for the user.
 * Both functions switch on error.problem alone; the other fields only fill placeholders in a text
 * looked up by number in the caller's Language. Nothing is kept between calls.
 */
#include "results_errors.h"

#include "results_schema.h"
#include "string_table.h"

namespace kw {

namespace {

// Each text's placeholders must suit the arguments passed in ResultsErrorText: mostly the location
// first, then the detail.
constexpr int kTextPasswordInLocation = 5103;
constexpr int kTextNewerSchema = 5104;
constexpr int kTextBadLocation = 5105;
constexpr int kTextNotFound = 5106;
constexpr int kTextDriverMissing = 5107;
constexpr int kTextUnreachable = 5108;
constexpr int kTextWriteFailed = 5109;
constexpr int kTextReadFailed = 5110;
constexpr int kTextSpoolFailed = 5111;
constexpr int kTextCannotWrite = 5150;

} // namespace

bool IsPermanentResultsProblem(const ResultsError &error)
{
    switch (error.problem) {
    case ResultsProblem::BadLocation:
    case ResultsProblem::PasswordInLocation:
    case ResultsProblem::DriverMissing:
    case ResultsProblem::NewerSchema:
    case ResultsProblem::CannotWrite:
        return true;
    // These may pass without a change of setup: a lock timeout during an insert, for instance,
    // arrives as WriteFailed. With no default label, a compiler can warn when a new problem is
    // left unsorted.
    case ResultsProblem::None:
    case ResultsProblem::NotFound:
    case ResultsProblem::Unreachable:
    case ResultsProblem::WriteFailed:
    case ResultsProblem::ReadFailed:
    case ResultsProblem::SpoolFailed:
        break;
    }
    return false;
}

QString ResultsErrorText(const ResultsError &error, const Language &language)
{
    switch (error.problem) {
    case ResultsProblem::None:
        return {};
    case ResultsProblem::BadLocation: {
        // The detail goes into the reason first; the two-argument arg() then fills both places in
        // one pass, so a "%1" inside the location is not replaced again.
        const QString reason = language.GetResText(error.reasonText).arg(error.detail);
        return language.GetResText(kTextBadLocation).arg(error.location, reason);
    }
    case ResultsProblem::PasswordInLocation:
        return language.GetResText(kTextPasswordInLocation).arg(error.location);
    case ResultsProblem::DriverMissing:
        // Here detail holds the Qt driver name that openConnection() checked, and it also picks
        // the package to name: QPSQL gives the psql one, any other value the sqlite one.
        return language.GetResText(kTextDriverMissing)
            .arg(error.detail,
                 error.detail == QLatin1String("QPSQL") ? QStringLiteral("libqt6sql6-psql") : QStringLiteral("libqt6sql6-sqlite"));
    case ResultsProblem::NotFound:
        return language.GetResText(kTextNotFound).arg(error.location);
    case ResultsProblem::Unreachable:
        return language.GetResText(kTextUnreachable).arg(error.location, error.detail);
    case ResultsProblem::NewerSchema:
        return language.GetResText(kTextNewerSchema).arg(error.location, QString::number(error.version), QString::number(kResultsSchemaVersion));
    case ResultsProblem::WriteFailed:
        return language.GetResText(kTextWriteFailed).arg(error.location, error.detail);
    case ResultsProblem::ReadFailed:
        return language.GetResText(kTextReadFailed).arg(error.location, error.detail);
    case ResultsProblem::SpoolFailed:
        return language.GetResText(kTextSpoolFailed).arg(error.location, error.detail);
    case ResultsProblem::CannotWrite:
        return language.GetResText(kTextCannotWrite).arg(error.location, error.detail);
    }
    return {};
}

} // namespace kw
