#include "viewer/Resample.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

namespace {

// Fraction steps of the linear interpolation: 1/2048 keeps an exact half
// exact, and 255 * 2048 * 2048 still fits 32 bits.
constexpr std::uint32_t LinearOne = 2048;

// How one axis is resampled: destination pixel i takes Count[i] source
// pixels from First[i] on, with weights that always sum to Denominator.
// The weights are stored from Weights[Offset[i]] on, all of them, except
// that an area plan with more than two stores only the first and the last:
// those between are all Unit (WeightAt gives any of them).
struct TAxisPlan {
    std::vector<int> First;
    std::vector<int> Count;
    std::vector<std::size_t> Offset;
    std::vector<std::uint32_t> Weights;
    std::uint64_t Denominator = 1;
    // Area plans: every weight but the first and last of a pixel is Unit,
    // so the pixels between are added up first and multiplied once.
    std::uint32_t Unit = 0;
};

std::uint32_t WeightAt(const TAxisPlan& Plan, std::size_t I, int K) {
    const std::uint32_t* w = Plan.Weights.data() + Plan.Offset[I];
    const int count = Plan.Count[I];
    if (Plan.Unit == 0 || count <= 2)
        return w[K];
    return K == 0 ? w[0] : K == count - 1 ? w[1] : Plan.Unit;
}

void AddTaps(TAxisPlan& Plan, int First, std::initializer_list<std::uint32_t> Weights) {
    Plan.First.push_back(First);
    Plan.Count.push_back(int(Weights.size()));
    Plan.Offset.push_back(Plan.Weights.size());
    Plan.Weights.insert(Plan.Weights.end(), Weights);
}

// Area averaging. In units where a source pixel is Unit = D / g long and a
// destination pixel Span = S / g (g = gcd(S, D)), destination pixel i
// covers [i * Span, (i + 1) * Span) and source pixel s [s * Unit, (s + 1) *
// Unit); a source pixel's weight is the length the two share. The weights
// of each destination pixel therefore sum to Span.
void PlanArea(TAxisPlan& Plan, int S, int D) {
    const std::int64_t g = std::gcd(S, D);
    const std::int64_t unit = D / g, span = S / g;
    Plan.Denominator = std::uint64_t(span);
    Plan.Unit = std::uint32_t(unit);
    for (int i = 0; i < D; ++i) {
        const std::int64_t lo = i * span, hi = lo + span;
        const int first = int(lo / unit), last = int((hi - 1) / unit);
        Plan.First.push_back(first);
        Plan.Count.push_back(last - first + 1);
        Plan.Offset.push_back(Plan.Weights.size());
        auto weight = [&](std::int64_t Src) {
            const std::int64_t a = std::max(lo, Src * unit);
            const std::int64_t b = std::min(hi, (Src + 1) * unit);
            return std::uint32_t(b - a);
        };
        Plan.Weights.push_back(weight(first));
        if (last > first)
            Plan.Weights.push_back(weight(last));
    }
}

// Linear interpolation with centres aligned: source x = (2i + 1) * S / (2D)
// - 1/2, formed exactly as a fraction and rounded to steps of 1/LinearOne
// (halves to even). Positions before the first centre or after the last
// take the edge pixel.
void PlanLinear(TAxisPlan& Plan, int S, int D) {
    Plan.Denominator = LinearOne;
    const std::int64_t den = 2 * std::int64_t(D);
    for (int i = 0; i < D; ++i) {
        const std::int64_t num = (2 * std::int64_t(i) + 1) * S - D;
        if (num <= 0) {
            AddTaps(Plan, 0, {LinearOne});
            continue;
        }
        const std::int64_t x0 = num / den;
        if (x0 >= S - 1) {
            AddTaps(Plan, S - 1, {LinearOne});
            continue;
        }
        const std::int64_t scaled = (num % den) * LinearOne;
        std::int64_t f = scaled / den;
        const std::int64_t r2 = 2 * (scaled % den);
        if (r2 > den || (r2 == den && (f & 1)))
            ++f;
        AddTaps(Plan, int(x0), {std::uint32_t(LinearOne - f), std::uint32_t(f)});
    }
}

void PlanCopy(TAxisPlan& Plan, int S) {
    for (int i = 0; i < S; ++i)
        AddTaps(Plan, i, {1});
}

void MakePlan(TAxisPlan& Plan, int S, int D) {
    Plan.First.reserve(std::size_t(D));
    Plan.Count.reserve(std::size_t(D));
    Plan.Offset.reserve(std::size_t(D));
    if (D == S)
        PlanCopy(Plan, S);
    else if (D > S)
        PlanLinear(Plan, S, D);
    else
        PlanArea(Plan, S, D);
}

// One source row resampled across, channel sums not yet divided. Two rows
// are kept: the rows of consecutive destination rows overlap by at most
// one (shrinking) or share both (enlarging), so no row is done twice.
class TRowCache {
public:
    TRowCache(const TBitmap& Src, const TAxisPlan& Plan, int Bytes)
        : FSrc(Src), FPlan(Plan), FBytes(Bytes) {
        const std::size_t n = Plan.First.size() * 3;
        for (auto& slot : FSlots)
            slot.Sums.resize(n);
    }

    const std::uint64_t* Row(int S) {
        for (auto& slot : FSlots)
            if (slot.Row == S) {
                slot.Used = ++FClock;
                return slot.Sums.data();
            }
        auto& slot = FSlots[0].Used <= FSlots[1].Used ? FSlots[0] : FSlots[1];
        slot.Row = S;
        slot.Used = ++FClock;
        Fill(FSrc.ScanLine(S), slot.Sums.data());
        return slot.Sums.data();
    }

private:
    void Fill(const std::uint8_t* Line, std::uint64_t* Out) const {
        // Sums of one destination pixel stay below 255 * Denominator; when
        // that fits 32 bits (every shrink of a picture narrower than 16
        // million pixels), 32-bit arithmetic does the same work faster.
        if (FPlan.Denominator <= 0xFFFFFFFFu / 255)
            FillWith<std::uint32_t>(Line, Out);
        else
            FillWith<std::uint64_t>(Line, Out);
    }

    template <typename TSum> void FillWith(const std::uint8_t* Line, std::uint64_t* Out) const {
        const std::size_t n = FPlan.First.size();
        const std::size_t bytes = std::size_t(FBytes);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* p = Line + std::size_t(FPlan.First[i]) * bytes;
            const std::uint32_t* w = FPlan.Weights.data() + FPlan.Offset[i];
            TSum b = 0, g = 0, r = 0;
            const int count = FPlan.Count[i];
            if (FPlan.Unit != 0 && count > 2) {
                b = TSum(w[0]) * p[0];
                g = TSum(w[0]) * p[1];
                r = TSum(w[0]) * p[2];
                TSum sb = 0, sg = 0, sr = 0;
                const std::uint8_t* q = p + bytes;
                for (int k = count - 2; k > 0; --k, q += bytes) {
                    sb += q[0];
                    sg += q[1];
                    sr += q[2];
                }
                const TSum last = w[1];
                b += TSum(FPlan.Unit) * sb + last * q[0];
                g += TSum(FPlan.Unit) * sg + last * q[1];
                r += TSum(FPlan.Unit) * sr + last * q[2];
                Out[3 * i] = b;
                Out[3 * i + 1] = g;
                Out[3 * i + 2] = r;
                continue;
            }
            for (int k = count; k > 0; --k, p += bytes, ++w) {
                b += TSum(*w) * p[0];
                g += TSum(*w) * p[1];
                r += TSum(*w) * p[2];
            }
            Out[3 * i] = b;
            Out[3 * i + 1] = g;
            Out[3 * i + 2] = r;
        }
    }

    struct TSlot {
        int Row = -1;
        std::uint64_t Used = 0;
        std::vector<std::uint64_t> Sums;
    };
    const TBitmap& FSrc;
    const TAxisPlan& FPlan;
    int FBytes;
    TSlot FSlots[2];
    std::uint64_t FClock = 0;
};

// Sum / Den rounded to the nearest integer, halves to even.
inline std::uint8_t RoundQuotient(std::uint64_t Sum, std::uint64_t Den) {
    std::uint64_t q = Sum / Den;
    const std::uint64_t r2 = 2 * (Sum - q * Den);
    if (r2 > Den || (r2 == Den && (q & 1)))
        ++q;
    return std::uint8_t(std::min<std::uint64_t>(q, 255));
}

bool Resample(const TBitmap& Src, TBitmap& Out, int W, int H) {
    const int bytes = Src.BitsPerPixel() / 8;
    TAxisPlan across, down;
    MakePlan(across, Src.Width(), W);
    MakePlan(down, Src.Height(), H);
    TRowCache rows(Src, across, bytes);
    std::vector<std::uint64_t> acc(std::size_t(W) * 3);
    const std::uint64_t den = across.Denominator * down.Denominator;
    const bool pow2 = (den & (den - 1)) == 0;
    const int shift = pow2 ? std::countr_zero(den) : 0;
    for (int y = 0; y < H; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        for (int k = 0; k < down.Count[std::size_t(y)]; ++k) {
            const std::uint64_t* sums = rows.Row(down.First[std::size_t(y)] + k);
            const std::uint64_t wk = WeightAt(down, std::size_t(y), k);
            for (std::size_t i = 0; i < acc.size(); ++i)
                acc[i] += wk * sums[i];
        }
        std::uint8_t* d = Out.ScanLine(y);
        if (pow2 && shift > 0) {
            const std::uint64_t half = std::uint64_t(1) << (shift - 1);
            const std::uint64_t mask = (std::uint64_t(1) << shift) - 1;
            for (std::size_t i = 0; i < acc.size(); ++i) {
                std::uint64_t q = acc[i] >> shift;
                const std::uint64_t r = acc[i] & mask;
                if (r > half || (r == half && (q & 1)))
                    ++q;
                d[i] = std::uint8_t(std::min<std::uint64_t>(q, 255));
            }
        } else if (den == 1) {
            for (std::size_t i = 0; i < acc.size(); ++i)
                d[i] = std::uint8_t(std::min<std::uint64_t>(acc[i], 255));
        } else {
            for (std::size_t i = 0; i < acc.size(); ++i)
                d[i] = RoundQuotient(acc[i], den);
        }
    }
    return true;
}

} // namespace

TResampler ChooseResampler(int SrcW, int SrcH, int W, int H) {
    if (W == SrcW && H == SrcH)
        return TResampler::Copy;
    const bool wider = W > SrcW, taller = H > SrcH;
    if (wider && taller)
        return TResampler::Enlarge;
    if (W < SrcW && H < SrcH)
        return TResampler::Shrink;
    return TResampler::Mixed;
}

bool ResampleInto(const TBitmap& Src, TBitmap& Dest, int Width, int Height) {
    if (Src.Empty() || Width < 1 || Height < 1)
        return false;
    // A picture of another depth is read through a 24-bit copy; 32-bit rows
    // are read directly (the fourth byte is skipped).
    const TBitmap* src = &Src;
    TBitmap converted;
    try {
        if (Src.BitsPerPixel() != 24 && Src.BitsPerPixel() != 32) {
            converted = Src;
            if (!converted.SetPixelFormat(pf24bit))
                return false;
            src = &converted;
        }
        TBitmap out;
        if (!out.SetSize(Width, Height))
            return false;
        if (src->BitsPerPixel() == 24 && Width == src->Width() && Height == src->Height()) {
            for (int y = 0; y < Height; ++y)
                std::memcpy(out.ScanLine(y), src->ScanLine(y), std::size_t(Width) * 3);
        } else if (!Resample(*src, out, Width, Height)) {
            return false;
        }
        Dest = std::move(out);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

std::unique_ptr<TBitmap> ResizeBitmap(const TBitmap* Bitmap, int Width, int Height) {
    if (!Bitmap)
        return nullptr;
    std::unique_ptr<TBitmap> out;
    try {
        out = std::make_unique<TBitmap>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!ResampleInto(*Bitmap, *out, Width, Height))
        return nullptr;
    return out;
}

const TBitmap* TScaledCopy::Get(const TBitmap& Source, int Width, int Height) {
    if (Source.Width() == Width && Source.Height() == Height)
        return &Source;
    if (FValid && FSource == &Source && FSourceBits == Source.Bits() &&
        FSourceWidth == Source.Width() && FSourceHeight == Source.Height() &&
        FCopy.Width() == Width && FCopy.Height() == Height)
        return &FCopy;
    Clear();
    ++FScaleCount;
    if (!ResampleInto(Source, FCopy, Width, Height))
        return nullptr;
    FSource = &Source;
    FSourceBits = Source.Bits();
    FSourceWidth = Source.Width();
    FSourceHeight = Source.Height();
    FValid = true;
    return &FCopy;
}

void TScaledCopy::Clear() {
    FValid = false;
    FSource = nullptr;
    FSourceBits = nullptr;
    FSourceWidth = FSourceHeight = 0;
    FCopy = TBitmap();
}
