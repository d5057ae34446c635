#pragma once

#include "fuzz/support/fuzzport.h"

// How a good controller answers in each framing; the FuzzPort damages the
// answers itself.
namespace fuzzing {

// Memory protocol: the request is complete with its space-parity part; a
// read gets the acknowledgement, N data bytes and their check byte, a write
// its acknowledgement, and the data sent after it the echo of its check.
AnswerPlan memoryAnswers();
// Block protocol: every write is one request; the answer per function.
AnswerPlan blockAnswers();
// tdz6000 framing: address, function, sub-code, total length, data, CRC.
AnswerPlan prefixedAnswers();

}  // namespace fuzzing
