// The date a row of a per-row set brings, from its name or its sidecar.
#include "exif/RowDates.h"

#include "exif/NameDates.h"

TRowDateRead ReadRowDate(const std::string& Path, TRowDateSource Source, const TZoneChoice& Shown) {
    TRowDateRead R;
    if (Source == TRowDateSource::FileName) {
        TNameDate N;
        R.Found = DateFromFileName(Path, N);
        if (R.Found)
            R.Date = TRowDate{N.Text, N.DateOnly};
        return R;
    }
    R.Sidecar = ReadTakeoutSidecar(Path);
    if (R.Sidecar.Status == TSidecarStatus::Found &&
        !LocalTextOfUnixTime(R.Sidecar.UnixSeconds, Shown, R.Date.Text))
        R.Sidecar.Status = TSidecarStatus::BadTimestamp;
    R.Found = R.Sidecar.Status == TSidecarStatus::Found;
    return R;
}
