// What a VST3 host learns about the plug-in from scanning the bundle and creating an instance.

#include "HostedPluginTest.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <cstring>
#include <dlfcn.h>

using namespace dravmok::hosting;

namespace
{
using HostedPluginIdentity = HostedPluginTest;

TEST_F (HostedPluginIdentity, ScanFindsOneEffectWithTheProductIdentity)
{
    EXPECT_EQ (host.getNumDescriptions(), 1);

    const auto& d = host.getDescription();
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.name, "dravMOK");
    EXPECT_EQ (d.manufacturerName, "qorNIX");
    EXPECT_EQ (d.category, "Fx|Dynamics");
    EXPECT_EQ (d.version, "1.5.4");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST_F (HostedPluginIdentity, InstanceReportsItsCapabilities)
{
    EXPECT_EQ (instance->getName(), "dravMOK");
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
    // The one program is not published as a VST3 program list, so a host sees at most one.
    EXPECT_LE (instance->getNumPrograms(), 1);

    // One main bus each way, stereo until the host asks for something else.
    ASSERT_EQ (instance->getBusCount (true), 1);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
}

TEST_F (HostedPluginIdentity, TailIsTwoSecondsAndLatencyZeroAtCommonRates)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        instance->prepareToPlay (rate, 512);
        EXPECT_NEAR (instance->getTailLengthSeconds(), 2.0, 1.0 / rate);
        EXPECT_EQ (instance->getLatencySamples(), 0);
        instance->releaseResources();
    }
}

// A host identifies the plug-in's classes by their 16-byte class IDs; the last eight bytes carry
// the manufacturer and plug-in codes, so they must read "QRNXDRMK" for the component and the
// controller alike, or projects saved with an earlier build would no longer find the plug-in.
TEST_F (HostedPluginIdentity, FactoryClassesCarryTheManufacturerAndPluginCodes)
{
    // The instance above keeps the module entered, so this only borrows it.
    const auto path = getModuleBinary().getFullPathName();
    auto* handle = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    using EntryFn = bool (*) (void*);
    using ExitFn = bool (*)();
    using FactoryFn = Steinberg::IPluginFactory* (*)();

    auto* entry = reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry"));
    auto* exit = reinterpret_cast<ExitFn> (dlsym (handle, "ModuleExit"));
    auto* getFactory = reinterpret_cast<FactoryFn> (dlsym (handle, "GetPluginFactory"));
    ASSERT_NE (entry, nullptr);
    ASSERT_NE (exit, nullptr);
    ASSERT_NE (getFactory, nullptr);

    ASSERT_TRUE (entry (handle));

    if (auto* factory = getFactory())
    {
        Steinberg::PFactoryInfo info {};
        EXPECT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
        EXPECT_STREQ (info.vendor, "qorNIX");

        const auto numClasses = factory->countClasses();
        EXPECT_GE (numClasses, 2);
        int numComponents = 0;

        for (Steinberg::int32 i = 0; i < numClasses; ++i)
        {
            Steinberg::PClassInfo classInfo {};
            ASSERT_EQ (factory->getClassInfo (i, &classInfo), Steinberg::kResultOk);
            SCOPED_TRACE (classInfo.category);
            EXPECT_EQ (std::memcmp (classInfo.cid + 8, "QRNXDRMK", 8), 0);

            if (std::strcmp (classInfo.category, "Audio Module Class") == 0)
            {
                ++numComponents;
                EXPECT_STREQ (classInfo.name, "dravMOK");
            }
        }

        EXPECT_EQ (numComponents, 1);
        factory->release();
    }
    else
    {
        ADD_FAILURE() << "GetPluginFactory returned no factory";
    }

    exit();
    dlclose (handle);
}
} // namespace
