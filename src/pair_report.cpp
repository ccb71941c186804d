#include "pair_report.h"

namespace linemend {

void add_pairs(PairReport&, const KeptLine*, const KeptLine*, std::size_t) {}

void finish_report(PairReport&) {}

}  // namespace linemend
