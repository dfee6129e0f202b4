// A damaged or hostile data/dictionary.dat: loading and looking up must stay inside the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "online/dictionaryfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (auto file = wf::DictionaryFile::fromBytes(std::move(bytes))) {
        file->english("apple");
        file->chinese("苹果");
        file->english("");
    }
    return 0;
}
