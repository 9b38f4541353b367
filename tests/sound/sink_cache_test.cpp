// Which sink each device number reaches as cards come and go, and what the
// default device is: the sink cache told what a server says, no server asked.
#include "sink_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One thing the server says.
struct Step {
    // The kind decides which of the fields below count: Sink uses all three, Gone only the index,
    // Default only the name, Listed and Restart none.
    enum Kind { Sink, Gone, Listed, Default, Restart } kind;
    uint32_t index = 0;
    const char* name = "";
    const char* description = "";
};

// Cards made without a description all share "Speakers", so in those rows the description cannot
// tell one sink from another.
Step Card(uint32_t index, const char* name, const char* description = "Speakers")
{
    return {Step::Sink, index, name, description};
}
Step Gone(uint32_t index)
{
    return {Step::Gone, index};
}
Step DefaultIs(const char* name)
{
    // The 0 only fills the index's place; the test hands on nothing but the name.
    return {Step::Default, 0, name};
}
const Step kListed{Step::Listed};
const Step kRestart{Step::Restart};  // the connection lost and made again

struct CacheCase {
    const char* name;
    // Played in order into the cache; the expectations below hold after the last step, and nothing
    // is checked in between.
    std::vector<Step> steps;
    // The sink that each device number reaches, "-" for none.
    std::vector<std::string> devices;
    // Not the length of `devices`: in these rows it is one more than the highest number that still
    // reaches a sink. {"front", "-", "usb"} gives 3, as the gap counts, while {"front", "rear",
    // "-"} gives 2.
    uint32_t deviceCount;  // what waveOutGetNumDevs says
    // The sink that WAVE_MAPPER reaches. Rows that leave it out expect none: no default was told,
    // its sink has gone, or the connection was lost.
    std::string mapper = "-";
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on a failure, where
// it would otherwise dump the struct's bytes.
void PrintTo(const CacheCase& c, std::ostream* out)
{
    *out << c.name;
}

// Turns a null result into "-", so that a number without a sink can be compared in the same list
// as the others.
std::string NameOf(const ::Sink* sink)
{
    return sink ? sink->name : "-";
}

class SinkCacheTest : public ::testing::TestWithParam<CacheCase> {};

TEST_P(SinkCacheTest, EachDeviceNumberReachesItsOwnSink)
{
    const CacheCase& c = GetParam();
    // A new cache for each row, so no number given in one carries over to the next.
    SinkCache cache;
    for (const Step& step : c.steps) {
        switch (step.kind) {
        // Also how a card returns: in MiddleCardBack "rear" leaves as index 1, comes back as index
        // 3 and must reach device 1 again.
        case Step::Sink: cache.Update(step.index, {step.name, step.description, 2}); break;
        case Step::Gone: cache.Remove(step.index); break;
        case Step::Listed: cache.ListingDone(); break;
        case Step::Default: cache.SetDefault(step.name); break;
        // Drops the sinks but not the numbers given: after it NothingWhileTheServerIsGone still
        // expects two entries, both "-".
        case Step::Restart: cache.Forget(); break;
        }
    }

    std::vector<std::string> devices;
    // Bounded by the numbers given, not by DeviceCount(): in LastCardGone the count falls to 2,
    // and number 2 would go unchecked.
    for (uint32_t device = 0; device < cache.NumbersGiven(); ++device)
        devices.push_back(NameOf(cache.Resolve(device)));
    EXPECT_EQ(devices, c.devices);
    EXPECT_EQ(NameOf(cache.Resolve(cache.NumbersGiven())), "-") << "a number never given";
    EXPECT_EQ(cache.DeviceCount(), c.deviceCount);
    EXPECT_EQ(NameOf(cache.Resolve(WAVE_MAPPER)), c.mapper);
}

// The lambda at the end names each test after its row, so row names must be unique and hold only
// characters that GoogleTest allows in a test name.
INSTANTIATE_TEST_SUITE_P(
    Cards, SinkCacheTest,
    ::testing::Values(
        CacheCase{"ListedInTheServersOrder", {Card(5, "rear"), Card(2, "front"), kListed}, {"front", "rear"}, 2},
        CacheCase{"NoNumberBeforeTheListingEnds", {Card(0, "front")}, {}, 0},
        CacheCase{"MiddleCardGone",
                  {Card(0, "front"), Card(1, "rear"), Card(2, "usb"), kListed, Gone(1)},
                  {"front", "-", "usb"},
                  3},
        // A card plugged in again comes back at a new index.
        CacheCase{"MiddleCardBack",
                  {Card(0, "front"), Card(1, "rear"), Card(2, "usb"), kListed, Gone(1), Card(3, "rear")},
                  {"front", "rear", "usb"},
                  3},
        CacheCase{"CardArrivingLaterIsTheNextDevice",
                  {Card(0, "front"), Card(1, "rear"), kListed, Card(4, "usb")},
                  {"front", "rear", "usb"},
                  3},
        CacheCase{"LastCardGone",
                  {Card(0, "front"), Card(1, "rear"), Card(2, "usb"), kListed, Gone(2)},
                  {"front", "rear", "-"},
                  2},
        CacheCase{"EveryCardGone",
                  {Card(0, "front"), Card(1, "rear"), kListed, Gone(0), Gone(1)},
                  {"-", "-"},
                  0},
        // The server restarted: its sinks come in another order, and a new
        // one among them.
        CacheCase{"ServerRestartedKeepsTheNumbers",
                  {Card(0, "front"), Card(1, "rear"), kListed, kRestart, Card(0, "usb"), Card(1, "rear"),
                   Card(2, "front"), kListed},
                  {"front", "rear", "usb"},
                  3},
        CacheCase{"NothingWhileTheServerIsGone",
                  {Card(0, "front"), Card(1, "rear"), kListed, DefaultIs("front"), kRestart},
                  {"-", "-"},
                  0},
        CacheCase{"SameDescriptionToldApartByName",
                  {Card(0, "usb-a", "USB card"), Card(1, "usb-b", "USB card"), kListed},
                  {"usb-a", "usb-b"},
                  2},
        CacheCase{"DefaultDevice",
                  {Card(0, "front"), Card(1, "rear"), kListed, DefaultIs("rear")},
                  {"front", "rear"},
                  2,
                  "rear"},
        CacheCase{"DefaultFollowsTheServer",
                  {Card(0, "front"), Card(1, "rear"), kListed, DefaultIs("rear"), Card(2, "usb"), DefaultIs("usb")},
                  {"front", "rear", "usb"},
                  3,
                  "usb"},
        CacheCase{"DefaultGone",
                  {Card(0, "front"), Card(1, "rear"), kListed, DefaultIs("rear"), Gone(1)},
                  {"front", "-"},
                  1}),
    [](const ::testing::TestParamInfo<CacheCase>& row) { return std::string(row.param.name); });

TEST(SinkCache, IsCompleteOnceTheListingHasEndedAndTheDefaultIsKnown)
{
    SinkCache cache;
    cache.Update(0, {"front", "Front speakers", 2});
    cache.ListingDone();
    // The end of the listing is not enough while no default has been named.
    EXPECT_FALSE(cache.Complete());
    cache.SetDefault("front");
    EXPECT_TRUE(cache.Complete());
    // Losing the connection undoes completeness, though both conditions had been met before.
    cache.Forget();
    EXPECT_FALSE(cache.Complete());
}

}  // namespace
