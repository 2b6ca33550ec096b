// faults.cpp - the calling thread's countdown to the counted heap's failure made on purpose.
#include "luart/faults.h"

namespace luart {
namespace {

thread_local size_t t_requestsToFailure __attribute__((tls_model("initial-exec"))) = 0;

}  // namespace

void FailCountedRequest(size_t nth) { t_requestsToFailure = nth; }

bool CountedFailurePending() { return t_requestsToFailure != 0; }

namespace detail {

bool CountedRequestFails() { return t_requestsToFailure != 0 && --t_requestsToFailure == 0; }

}  // namespace detail
}  // namespace luart
