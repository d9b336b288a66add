/*
 * Looks up data compiled in by the generated BinaryData code, either by its generated resource
 * name or case-insensitively by its original file name, and exposes the resource lists by index.
 * Name lookups go through the generated hash lookup and are then confirmed by an exact name match.
 * File-name lookups scan the file-name list and resolve the matching entry through that same name
 * lookup. The shipped-preset table pairs generated resource names with the relative paths the
 * presets are installed under.
 */
#include "core/EmbeddedResources.h"

#include "BinaryData.h"

#include <cstring>

namespace dravmok
{
namespace
{
// Compares two NUL-terminated strings, folding only the letters A to Z to lowercase; every other
// byte, including any above 127, must match exactly. Both pointers must be non-null.
bool equalsIgnoringAsciiCase (const char* a, const char* b) noexcept
{
    auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (lower (*a) != lower (*b))
            return false;
    // The loop stops at the first terminator on either side, so the strings must also end
    // together: "ab" against "abc" ends with 0 against 'c' and fails.
    return *a == *b;
}
} // namespace

// Multiply-by-31 polynomial hash over the name's bytes, wrapping on unsigned overflow; a null or
// empty name hashes to 0. For "ab": 0 * 31 + 97 = 97, then 97 * 31 + 98 = 3105.
unsigned int embeddedResourceNameHash (const char* name) noexcept
{
    unsigned int hash = 0;
    if (name != nullptr)
        for (auto* p = name; *p != 0; ++p)
            hash = hash * 31u + (unsigned int) (int) (signed char) *p;
    return hash;
}

// Returns the data and its size for an exact, case-sensitive resource name. Null, empty, unknown
// or merely hash-colliding names give the empty result.
EmbeddedResource findEmbeddedResource (const char* name) noexcept
{
    // Null and empty names are turned away before the generated lookup is asked.
    if (name == nullptr || *name == 0)
        return {};

    int size = 0;
    const char* data = BinaryData::getNamedResource (name, size);
    // A null pointer means no resource matched this name in the generated lookup, so size is not
    // used.
    if (data == nullptr)
        return {};

    // The generated lookup only compares hashes; a different name with a colliding hash must
    // not be taken for the resource.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (std::strcmp (BinaryData::namedResourceList[i], name) == 0)
            return { data, size };

    // Reached when the generated lookup returned data but no listed name is exactly this string.
    return {};
}

// Finds a resource by the name of the file it was built from, ignoring ASCII case, so
// "DEFAULT.QOR" compares equal to "Default.qor".
EmbeddedResource findEmbeddedResourceByFileName (const char* fileName) noexcept
{
    if (fileName == nullptr || *fileName == 0)
        return {};

    // The two generated lists share indexes, so entry i's file name belongs to entry i's resource
    // name. The first case-insensitive match wins, and it is resolved through
    // findEmbeddedResource, so the same exact-name check applies.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (equalsIgnoringAsciiCase (BinaryData::originalFilenames[i], fileName))
            return findEmbeddedResource (BinaryData::namedResourceList[i]);

    return {};
}

// The valid index range for the two accessors below is 0 up to this count minus one.
int getNumEmbeddedResources() noexcept { return BinaryData::namedResourceListSize; }

const char* getEmbeddedResourceName (int index) noexcept
{
    // Out-of-range indexes, negatives included, give nullptr rather than an element of the
    // generated list.
    return index >= 0 && index < BinaryData::namedResourceListSize ? BinaryData::namedResourceList[index] : nullptr;
}

const char* getEmbeddedResourceFileName (int index) noexcept
{
    // Same bounds rule as getEmbeddedResourceName; one index names the same resource in both
    // lists.
    return index >= 0 && index < BinaryData::namedResourceListSize ? BinaryData::originalFilenames[index] : nullptr;
}

// Row order is install order; "Factory/Default" comes last.
const std::array<ShippedPresetEntry, numShippedPresets> shippedPresetTable { {
    { "Bass_Micro_Shift_qor", "Bass/Bass Micro Shift.qor" },
    { "Bass_Safe_Width_qor", "Bass/Bass Safe Width.qor" },
    { "Dark_BBD_Bass_qor", "Bass/Dark BBD Bass.qor" },
    { "Fuzz_Bass_Double_qor", "Bass/Fuzz Bass Double.qor" },
    { "Mono_Moon_qor", "Bass/Mono Moon.qor" },
    { "Pick_Bass_Growl_qor", "Bass/Pick Bass Growl.qor" },
    { "Rubber_Low_End_qor", "Bass/Rubber Low End.qor" },
    { "Synth_Bass_Liquid_qor", "Bass/Synth Bass Liquid.qor" },
    { "Wide_Top_Bass_qor", "Bass/Wide Top Bass.qor" },
    { "Blue_Rack_Chorus_qor", "Classic Chorus/Blue Rack Chorus.qor" },
    { "CE_Oneish_qor", "Classic Chorus/CE One-ish.qor" },
    { "Dimension_Button_qor", "Classic Chorus/Dimension Button.qor" },
    { "Juno_Bath_qor", "Classic Chorus/Juno Bath.qor" },
    { "Memory_Chorus_qor", "Classic Chorus/Memory Chorus.qor" },
    { "Plain_Jane_Chorus_qor", "Classic Chorus/Plain Jane Chorus.qor" },
    { "Purple_Mod_Box_qor", "Classic Chorus/Purple Mod Box.qor" },
    { "Slow_Ensemble_qor", "Classic Chorus/Slow Ensemble.qor" },
    { "TriChorus_Felt_qor", "Classic Chorus/Tri-Chorus Felt.qor" },
    { "Wide_Clean_Chorus_qor", "Classic Chorus/Wide Clean Chorus.qor" },
    { "Alien_Choir_qor", "Creative FX/Alien Choir.qor" },
    { "Black_Hole_Chords_qor", "Creative FX/Black Hole Chords.qor" },
    { "Broken_Dreamer_qor", "Creative FX/Broken Dreamer.qor" },
    { "Carousel_Teeth_qor", "Creative FX/Carousel Teeth.qor" },
    { "Crystal_Swarm_qor", "Creative FX/Crystal Swarm.qor" },
    { "Ghost_Circus_qor", "Creative FX/Ghost Circus.qor" },
    { "Pitch_Mosquitoes_qor", "Creative FX/Pitch Mosquitoes.qor" },
    { "Robot_Moths_qor", "Creative FX/Robot Moths.qor" },
    { "Underwater_Quad_qor", "Creative FX/Underwater Quad.qor" },
    { "Wormhole_Spin_qor", "Creative FX/Wormhole Spin.qor" },
    { "Breakbeat_Wobble_qor", "Drums/Breakbeat Wobble.qor" },
    { "Crunch_Bus_Mod_qor", "Drums/Crunch Bus Mod.qor" },
    { "Drum_Room_Widen_qor", "Drums/Drum Room Widen.qor" },
    { "Hat_Shimmer_qor", "Drums/Hat Shimmer.qor" },
    { "Kick_Safe_Doubler_qor", "Drums/Kick Safe Doubler.qor" },
    { "LoFi_Drum_Melt_qor", "Drums/LoFi Drum Melt.qor" },
    { "Parallel_Drum_Cloud_qor", "Drums/Parallel Drum Cloud.qor" },
    { "Percussion_Carousel_qor", "Drums/Percussion Carousel.qor" },
    { "Snare_Width_Pop_qor", "Drums/Snare Width Pop.qor" },
    { "Tom_Galaxy_qor", "Drums/Tom Galaxy.qor" },
    { "Clean_Doubler_qor", "Factory/Clean Doubler.qor" },
    { "Default_Big_Quad_qor", "Factory/Default Big Quad.qor" },
    { "Big_Stereo_Bloom_qor", "Factory/Big Stereo Bloom.qor" },
    { "Instant_Width_qor", "Factory/Instant Width.qor" },
    { "Micro_Shift_qor", "Factory/Micro Shift.qor" },
    { "Mono_Friendly_qor", "Factory/Mono Friendly.qor" },
    { "Soft_Glue_qor", "Factory/Soft Glue.qor" },
    { "Subtle_Liquid_qor", "Factory/Subtle Liquid.qor" },
    { "Warm_Helper_qor", "Factory/Warm Helper.qor" },
    { "Wide_Boi_qor", "Factory/Wide Boi.qor" },
    { "Almost_Runaway_qor", "Feedbackers/Almost Runaway.qor" },
    { "BBD_Feedback_Duel_qor", "Feedbackers/BBD Feedback Duel.qor" },
    { "Controlled_Madness_qor", "Feedbackers/Controlled Madness.qor" },
    { "Dark_Infiniteish_qor", "Feedbackers/Dark Infinite-ish.qor" },
    { "Noisy_Cloud_Return_qor", "Feedbackers/Noisy Cloud Return.qor" },
    { "Radio_Feedbacker_qor", "Feedbackers/Radio Feedbacker.qor" },
    { "Safe_Feedback_Bloom_qor", "Feedbackers/Safe Feedback Bloom.qor" },
    { "Space_Looper_Quad_qor", "Feedbackers/Space Looper Quad.qor" },
    { "Swirl_Monster_99_qor", "Feedbackers/Swirl Monster 99.qor" },
    { "Velvet_Feedback_Pad_qor", "Feedbackers/Velvet Feedback Pad.qor" },
    { "Aloha_Wobble_qor", "Guitar/Aloha Wobble.qor" },
    { "Clean_Strat_Swim_qor", "Guitar/Clean Strat Swim.qor" },
    { "Dirty_Mono_Chorus_qor", "Guitar/Dirty Mono Chorus.qor" },
    { "Dream_Arp_qor", "Guitar/Dream Arp.qor" },
    { "Funk_Chop_Quad_qor", "Guitar/Funk Chop Quad.qor" },
    { "Guitar_Cloud_qor", "Guitar/Guitar Cloud.qor" },
    { "Indie_Warble_qor", "Guitar/Indie Warble.qor" },
    { "Shoegaze_Width_qor", "Guitar/Shoegaze Width.qor" },
    { "Small_Amp_Spread_qor", "Guitar/Small Amp Spread.qor" },
    { "Tape_Pedal_Thick_qor", "Guitar/Tape Pedal Thick.qor" },
    { "ARP_Swirl_qor", "Keys & Synths/ARP Swirl.qor" },
    { "Crystal_Keys_qor", "Keys & Synths/Crystal Keys.qor" },
    { "DX_Glass_qor", "Keys & Synths/DX Glass.qor" },
    { "Juno_Cloud_qor", "Keys & Synths/Juno Cloud.qor" },
    { "Mono_Synth_Stereo_qor", "Keys & Synths/Mono Synth Stereo.qor" },
    { "Organ_Leslieish_qor", "Keys & Synths/Organ Leslie-ish.qor" },
    { "Pad_Ocean_qor", "Keys & Synths/Pad Ocean.qor" },
    { "Pluck_Halo_qor", "Keys & Synths/Pluck Halo.qor" },
    { "Rhodes_Dream_qor", "Keys & Synths/Rhodes Dream.qor" },
    { "Wurlitzer_Warmth_qor", "Keys & Synths/Wurlitzer Warmth.qor" },
    { "Acoustic_Width_Tool_qor", "Mix Tools/Acoustic Width Tool.qor" },
    { "Backing_Vox_Glue_qor", "Mix Tools/Backing Vox Glue.qor" },
    { "Bright_Edge_Widen_qor", "Mix Tools/Bright Edge Widen.qor" },
    { "Dark_Side_Thick_qor", "Mix Tools/Dark Side Thick.qor" },
    { "Highpassed_Motion_qor", "Mix Tools/Highpassed Motion.qor" },
    { "Lowpassed_Thickener_qor", "Mix Tools/Lowpassed Thickener.qor" },
    { "Master_Tiny_Lift_qor", "Mix Tools/Master Tiny Lift.qor" },
    { "Mono_To_Stereo_Soft_qor", "Mix Tools/Mono To Stereo Soft.qor" },
    { "Parallel_Width_Tool_qor", "Mix Tools/Parallel Width Tool.qor" },
    { "Vintage_Safety_Net_qor", "Mix Tools/Vintage Safety Net.qor" },
    { "BPM_Motion_Width_qor", "Rhythmic BPM/BPM Motion Width.qor" },
    { "Dotted_Eighth_Wash_qor", "Rhythmic BPM/Dotted Eighth Wash.qor" },
    { "Fast_Square_Chop_qor", "Rhythmic BPM/Fast Square Chop.qor" },
    { "One_Bar_Slow_Sea_qor", "Rhythmic BPM/One Bar Slow Sea.qor" },
    { "Quarter_Pulse_qor", "Rhythmic BPM/Quarter Pulse.qor" },
    { "Random_Clock_Garden_qor", "Rhythmic BPM/Random Clock Garden.qor" },
    { "Sixteenth_Flicker_qor", "Rhythmic BPM/Sixteenth Flicker.qor" },
    { "Syncopated_Tri_qor", "Rhythmic BPM/Syncopated Tri.qor" },
    { "Triplet_Flutter_qor", "Rhythmic BPM/Triplet Flutter.qor" },
    { "Two_Bar_Drift_qor", "Rhythmic BPM/Two Bar Drift.qor" },
    { "Bathroom_Satellite_qor", "Space & Width/Bathroom Satellite.qor" },
    { "Cathedral_Chorus_qor", "Space & Width/Cathedral Chorus.qor" },
    { "Cloud_Tunnel_qor", "Space & Width/Cloud Tunnel.qor" },
    { "Endless_Plate_Fake_qor", "Space & Width/Endless Plate Fake.qor" },
    { "Halo_Pad_Aux_qor", "Space & Width/Halo Pad Aux.qor" },
    { "Hazy_Chamber_qor", "Space & Width/Hazy Chamber.qor" },
    { "Nebula_Spread_qor", "Space & Width/Nebula Spread.qor" },
    { "Small_Room_Motion_qor", "Space & Width/Small Room Motion.qor" },
    { "Wide_Canyon_qor", "Space & Width/Wide Canyon.qor" },
    { "ADT_Velvet_qor", "Studio Doublers/ADT Velvet.qor" },
    { "Glossy_Doubler_qor", "Studio Doublers/Glossy Doubler.qor" },
    { "Lazy_Tape_Stack_qor", "Studio Doublers/Lazy Tape Stack.qor" },
    { "Nashville_Double_qor", "Studio Doublers/Nashville Double.qor" },
    { "Pop_Vox_Width_qor", "Studio Doublers/Pop Vox Width.qor" },
    { "Slap_Choir_qor", "Studio Doublers/Slap Choir.qor" },
    { "Stereo_Micro_Spread_qor", "Studio Doublers/Stereo Micro Spread.qor" },
    { "Tape_Double_30_IPS_qor", "Studio Doublers/Tape Double 30 IPS.qor" },
    { "Thick_Center_Double_qor", "Studio Doublers/Thick Center Double.qor" },
    { "Vocal_Double_Left_Right_qor", "Studio Doublers/Vocal Double Left Right.qor" },
    { "Aged_Ensemble_qor", "Vintage & LoFi/Aged Ensemble.qor" },
    { "AM_Radio_Swim_qor", "Vintage & LoFi/AM Radio Swim.qor" },
    { "Broken_BBD_qor", "Vintage & LoFi/Broken BBD.qor" },
    { "Cassette_Chorus_qor", "Vintage & LoFi/Cassette Chorus.qor" },
    { "Cheap_Plastic_Chorus_qor", "Vintage & LoFi/Cheap Plastic Chorus.qor" },
    { "Dark_Tape_Curl_qor", "Vintage & LoFi/Dark Tape Curl.qor" },
    { "Dusty_Rack_qor", "Vintage & LoFi/Dusty Rack.qor" },
    { "Oil_Can_Choir_qor", "Vintage & LoFi/Oil Can Choir.qor" },
    { "Rusty_Mod_Box_qor", "Vintage & LoFi/Rusty Mod Box.qor" },
    { "Warbling_VHS_qor", "Vintage & LoFi/Warbling VHS.qor" },
    { "Adlib_Ghosts_qor", "Vocals/Adlib Ghosts.qor" },
    { "Airy_Hook_Widener_qor", "Vocals/Airy Hook Widener.qor" },
    { "Ballad_Halo_qor", "Vocals/Ballad Halo.qor" },
    { "Choir_Blanket_qor", "Vocals/Choir Blanket.qor" },
    { "Dark_Verse_Double_qor", "Vocals/Dark Verse Double.qor" },
    { "Lead_Vox_Silk_qor", "Vocals/Lead Vox Silk.qor" },
    { "Rap_Stack_Tight_qor", "Vocals/Rap Stack Tight.qor" },
    { "Telephone_Pair_qor", "Vocals/Telephone Pair.qor" },
    { "Vocal_Swarm_qor", "Vocals/Vocal Swarm.qor" },
    { "Whisper_Doubler_qor", "Vocals/Whisper Doubler.qor" },
    { "Default_qor", "Factory/Default.qor" },
} };
} // namespace dravmok
