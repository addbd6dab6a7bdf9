// The libFuzzer entry of the T-SQL front end's fuzz target: every input is a batch.
#include "TsqlInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sqlsrv::fuzz::RunTsqlInput(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
