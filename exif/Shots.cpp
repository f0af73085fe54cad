/*
 * Groups files by a key made of the folder as spelled and the base name, and decides whether a
 * grouped file takes part in a date change. ShotKeyOf and ShotMembersOf both rest on BaseOf, so
 * grouping a list and searching a folder follow one rule. The reordering works in two steps:
 * FirstOfShots maps each path to the first index with its key, and TogetherOrder turns that map
 * into a permutation, or into nothing when no move is needed. ShotMemberAgrees then weighs the
 * distance between two files' dates against the size of the change.
 */
#include "exif/Shots.h"

#include "exif/CameraClock.h"
#include "exif/DateShift.h"
#include "exif/PhotoScan.h"
#include "exif/XmpSidecar.h"

#include <algorithm>
#include <map>

namespace {

std::string_view NameOf(std::string_view Path) {
    const std::size_t Slash = Path.rfind('/');
    return Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
}

// The name without its last extension; the name itself when it has none.
std::string_view StemOf(std::string_view Name) {
    const std::size_t Dot = Name.rfind('.');
    return Dot == std::string_view::npos ? Name : Name.substr(0, Dot);
}

// The result keeps its dot (".NEF" gives ".nef"), which is the form BaseOf looks up in
// MediaExtensions. Only A-Z are folded; other bytes pass unchanged.
std::string LowerExt(std::string_view Name) {
    const std::size_t Dot = Name.rfind('.');
    if (Dot == std::string_view::npos)
        return {};
    std::string E(Name.substr(Dot));
    for (char& C : E)
        C = C >= 'A' && C <= 'Z' ? char(C + 32) : C;
    return E;
}

std::string BaseOf(std::string_view Name) {
    std::string_view Stem = StemOf(Name);
    // A sidecar's name holds the name of the file it stands beside.
    if (IsXmpPath(Name)) {
        // DSC_0001.NEF.xmp loses ".xmp" and then ".NEF", giving DSC_0001. If the inner extension
        // is not a listed one it stays part of the base, so a dot inside a plain name is not cut.
        const std::vector<std::string>& Exts = MediaExtensions();
        if (std::find(Exts.begin(), Exts.end(), LowerExt(Stem)) != Exts.end())
            Stem = StemOf(Stem);
    }
    return std::string(Stem);
}

} // namespace

std::string ShotKeyOf(std::string_view Path) {
    const std::string_view Name = NameOf(Path);
    const std::string Base = BaseOf(Name);
    if (Base.empty())
        return {};
    // The folder part is kept, so equal names in two folders get different keys.
    return std::string(Path.substr(0, Path.size() - Name.size())) + Base;
}

std::vector<std::string> ShotMembersOf(const std::string& Path,
                                       std::vector<TFolderListing>* Folders) {
    const std::string_view Name = NameOf(Path);
    const std::string Prefix = Path.substr(0, Path.size() - Name.size());
    const std::string Base = BaseOf(Name);
    std::vector<std::string> Out;
    if (Base.empty())
        return Out;
    // A bare file name has an empty prefix; the scan then needs "." as its folder, while the
    // results are still spelled without "./".
    const std::string Folder = Prefix.empty() ? std::string(".") : Prefix;
    std::vector<TFolderListing> Own;
    std::vector<TFolderListing>& Cache = Folders != nullptr ? *Folders : Own;
    // Folders are matched by spelling, so "a/" and "./a/" are listed separately. A cached listing
    // is not read again: files added later stay unseen for as long as the caller keeps the cache.
    auto It = std::find_if(Cache.begin(), Cache.end(),
                           [&](const TFolderListing& L) { return L.Folder == Folder; });
    if (It == Cache.end()) {
        TFolderListing L;
        L.Folder = Folder;
        for (const std::string& Found : FindPhotoFiles(Folder, 1, nullptr, true))
            L.Names.emplace_back(NameOf(Found));
        Cache.push_back(std::move(L));
        // push_back may move the cache's storage, so the iterator is taken anew.
        It = Cache.end() - 1;
    }
    for (const std::string& Other : It->Names)
        if (Other != Name && BaseOf(Other) == Base)
            Out.push_back(Prefix + Other);
    return Out;
}

namespace {

// For each of N paths, the index of the first with the same shot key.
template <class TPathOf> std::vector<std::size_t> FirstOfShots(std::size_t N, TPathOf PathOf) {
    std::vector<std::size_t> Out(N);
    std::map<std::string, std::size_t> First;
    for (std::size_t I = 0; I < N; ++I) {
        const std::string Key = ShotKeyOf(PathOf(I));
        // try_emplace leaves an existing entry alone and returns it, so later files get the first
        // one's index. A path without a key stands alone under its own index. For a.CR2, b.JPG,
        // a.JPG the result is 0, 1, 0.
        Out[I] = Key.empty() ? I : First.try_emplace(Key, I).first->second;
    }
    return Out;
}

// The order that brings the files of each shot to the place of its first
// (for each place, the index of the file that goes there); empty when they
// stand together already.
std::vector<std::size_t> TogetherOrder(const std::vector<std::size_t>& First) {
    std::vector<std::vector<std::size_t>> Members(First.size());
    bool Apart = false;
    for (std::size_t I = 0; I < First.size(); ++I) {
        std::vector<std::size_t>& Of = Members[First[I]];
        // A shot is apart when its next file does not directly follow its previous one. With 0, 1,
        // 0, file 2 comes after file 0, so the order becomes 0, 2, 1.
        Apart = Apart || (!Of.empty() && Of.back() + 1 != I);
        Of.push_back(I);
    }
    std::vector<std::size_t> Order;
    if (!Apart)
        return Order;
    Order.reserve(First.size());
    for (const std::vector<std::size_t>& Of : Members)
        Order.insert(Order.end(), Of.begin(), Of.end());
    return Order;
}

} // namespace

std::vector<std::size_t> ShotsOf(std::span<const std::string> Paths) {
    return FirstOfShots(Paths.size(),
                        [&](std::size_t I) -> const std::string& { return Paths[I]; });
}

void KeepShotsTogether(std::vector<std::string>& Paths) {
    const std::vector<std::size_t> Order = TogetherOrder(ShotsOf(Paths));
    if (Order.empty())
        return;
    std::vector<std::string> Out;
    Out.reserve(Paths.size());
    // Order holds each index once, so no path is moved from twice.
    for (const std::size_t M : Order)
        Out.push_back(std::move(Paths[M]));
    Paths = std::move(Out);
}

void KeepShotsTogether(TFoundFiles& Files) {
    const std::vector<std::size_t> Order =
        TogetherOrder(FirstOfShots(Files.Size(), [&](std::size_t I) { return Files.Path(I); }));
    if (!Order.empty())
        Files.Reorder(Order);
}

bool ShotDistance(const TDateTexts& A, const TDateTexts& B, std::int64_t& Seconds) {
    const std::string* From = ReferenceDate(A);
    const std::string* To = ReferenceDate(B);
    std::int64_t D = 0;
    // Seconds is left untouched when a date is missing or the two cannot be compared.
    if (From == nullptr || To == nullptr || !OffsetBetween(*From, *To, D))
        return false;
    Seconds = D < 0 ? -D : D;
    return true;
}

bool ShotMemberAgrees(const TDateTexts& Named, const TDateTexts& Member, const TDateChange& Change,
                      std::size_t Place) {
    std::int64_t Apart = 0;
    // A per-row set and a change of zone take each file from its own date
    // or name: nothing to compare.
    using TKind = TDateChange::TKind;
    if (Change.Kind == TKind::Restore || Change.Kind == TKind::SetEach ||
        Change.Kind == TKind::Rezone || !ShotDistance(Named, Member, Apart))
        return true;
    std::int64_t Moves = 0;
    if (Change.Kind == TDateChange::TKind::Shift) {
        // A shift of 3600 seconds in either direction takes along a member 2 seconds away, but not
        // one 7200 seconds away.
        Moves = Change.Offset;
    } else {
        // The named file's date goes to the set text moved by its step.
        std::string Text = Change.Text;
        if (Change.Step != 0 && ShiftDateText(Change.Text, StepOffset(Place, Change.Step), Text) !=
                                    TShiftOutcome::Shifted)
            return true;
        // ReferenceDate(Named) cannot be null here, because ShotDistance has already succeeded
        // with it.
        if (!OffsetBetween(*ReferenceDate(Named), Text, Moves))
            return true;
    }
    // A distance equal to the move still agrees. When a set leaves the named date as it is, Moves
    // is 0 and only members with the same reference date agree.
    return Apart <= (Moves < 0 ? -Moves : Moves);
}
