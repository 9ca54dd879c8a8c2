// The sound table carried inside the library's module.

#include <gtest/gtest.h>

#include "module_resources.h"
#include "wave_file.h"

namespace chime_test {
namespace {

// Looks sounds up in the resource table of the library's own module and checks both outcomes: two
// known names give exactly the bytes of the files on disk, and a lookup with one wrong part gives
// nothing.
TEST(ModuleResources, HoldsBothSoundFilesByteForByteUnderTypeWave)
{
    for (const char* name : {"WAVE01", "WAVE02"}) {
        const auto resource = chime::FindModuleResource(chime::OwnModule(), "WAVE", name);
        // The lines below dereference the result, so a miss has to end the test here.
        ASSERT_TRUE(resource) << name;
        const Bytes file = ReadFileBytes(SoundFile(name));
        EXPECT_EQ(Bytes(resource->begin(), resource->end()), file) << name;
    }
}

TEST(ModuleResources, FindsNothingUnderAnotherNameTypeOrModule)
{
    struct Lookup {
        chime::ModuleHandle module;
        const char* type;
        const char* name;
    };
    // Each row spoils one field of a valid lookup: WAVE1 lacks the zero, wave01 differs only in
    // case, and the last row has a null module.
    const Lookup kMisses[] = {
        {chime::OwnModule(), "WAVE", "WAVE00"}, {chime::OwnModule(), "WAVE", "WAVE03"},
        {chime::OwnModule(), "WAVE", "WAVE09"}, {chime::OwnModule(), "WAVE", "WAVE1"},
        {chime::OwnModule(), "WAVE", "wave01"}, {chime::OwnModule(), "RIFF", "WAVE01"},
        {chime::OwnModule(), "", "WAVE01"},     {nullptr, "WAVE", "WAVE01"},
    };
    for (const Lookup& lookup : kMisses)
        EXPECT_FALSE(chime::FindModuleResource(lookup.module, lookup.type, lookup.name))
            << lookup.type << "/" << lookup.name;
}

} // namespace
} // namespace chime_test
