// Cost of handing the processor between two guest threads through message queues, against the raw
// two-thread semaphore ping-pong that it is built on, measured in the same run.
#include "guest_scenario.h"

#include "runtime/lightweight_semaphore.h"
#include "runtime/message_queue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

using guest_test::Guest;
using guest_test::queue_address;
using guest_test::scratch_word;
using guest_test::thread_address;
using Clock = std::chrono::steady_clock;

// Times equal batches of round trips through two pairs of threads and reports the mean of each and
// their ratio. On the guest side, a host thread sends a batch's count to the driver through go_,
// the driver and the echo trade messages on ping_ and pong_, and done_ wakes the host at the end.
// The raw side does the same exchange with two semaphores alone. Both classes offer run(count), so
// one template times either.
constexpr std::uint32_t block = drovik::message_block;
constexpr std::uint32_t round_trips = 1000;

// Two guest threads of equal priority: the driver sends on one queue and waits on the other, the
// echo answers; an idle thread delivers the benchmark's requests.
class GuestPingPong {
public:
    // Only thread 0 is started from outside. It creates the three queues before it starts the
    // other two, because the echo receives on ping_ at once. Each queue has room for one message,
    // which is enough: a ping is answered before the next is sent.
    GuestPingPong() {
        scenario_.create(1, 2, 10, [this](Guest& g) {
            for (;;) {
                g.receive(ping_, scratch_word(2), block);
                g.send(pong_, g.word(scratch_word(2)), block);
            }
        });
        scenario_.create(2, 3, 1, [](Guest& g) { g.pause(); });
        scenario_.idles(2);
        scenario_.create(0, 1, 10, [this](Guest& g) {
            g.create_queue(go_, guest_test::message_array(0), 1);
            g.create_queue(ping_, guest_test::message_array(1), 1);
            g.create_queue(pong_, guest_test::message_array(2), 1);
            g.start(thread_address(1));
            g.start(thread_address(2));
            for (;;) {
                g.receive(go_, scratch_word(0), block);
                const std::uint32_t count = g.word(scratch_word(0));
                // Zero is the destructor's request to end, so it cannot serve as an empty batch.
                if (count == 0) {
                    scenario_.finish();
                }
                for (std::uint32_t i = 0; i < count; ++i) {
                    g.send(ping_, i, block);
                    g.receive(pong_, scratch_word(1), block);
                }
                // One signal per batch, not per trip: for a count of 1000 the driver sends 0 to
                // 999, then wakes the host once.
                done_.signal();
            }
        });
        scenario_.start(0);
    }

    // Waits for the scenario to end before the members go, since the guest threads' code uses them
    // through this.
    ~GuestPingPong() {
        request(0);
        scenario_.wait_done();
    }

    void run(std::uint32_t count) {
        request(count);
        done_.wait();
    }

private:
    // Sent from a host thread, so it travels as an external message.
    void request(std::uint32_t count) {
        vexil_context ctx{};
        Guest host(guest_test::rdram(), &ctx);
        host.send(go_, count, block);
    }

    guest_test::Scenario scenario_;
    std::uint32_t go_ = queue_address(0);
    std::uint32_t ping_ = queue_address(1);
    std::uint32_t pong_ = queue_address(2);
    drovik::LightweightSemaphore done_{0, drovik::guest_semaphore_spins};
};

class RawPingPong {
public:
    RawPingPong()
        : echo_([this] {
              for (;;) {
                  ping_.wait();
                  if (stop_) {
                      return;
                  }
                  pong_.signal();
              }
          }) {}

    ~RawPingPong() {
        // The flag is set before the signal, and the echo reads it only after a wait, so the plain
        // bool is passed on by the semaphore. Without the signal the echo would stay asleep and
        // the join would not return.
        stop_ = true;
        ping_.signal();
        echo_.join();
    }

    void run(std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            ping_.signal();
            pong_.wait();
        }
    }

private:
    drovik::LightweightSemaphore ping_{0, drovik::guest_semaphore_spins};
    drovik::LightweightSemaphore pong_{0, drovik::guest_semaphore_spins};
    bool stop_ = false;
    // Declared last so that it is constructed last: the thread may run at once and uses the
    // semaphores and the flag.
    std::thread echo_;
};

// Returns the nanoseconds of a whole batch. For the guest pair this includes the request and the
// final wake-up, spread over 1000 trips.
template <typename PingPong> double time_round_trips(PingPong& ping_pong) {
    const auto start = Clock::now();
    ping_pong.run(round_trips);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

void BM_GuestHandOffVersusRawPingPong(benchmark::State& state) {
    GuestPingPong guest;
    RawPingPong raw;
    double guest_ns = 0;
    double raw_ns = 0;
    for (auto _ : state) {
        guest_ns += time_round_trips(guest);
        raw_ns += time_round_trips(raw);
    }
    // For example, 50 iterations make 50,000 trips, so a total of 100,000,000 ns gives 2,000 ns
    // per trip. The ratio can use the totals, as both sides make the same number of trips.
    const double trips = static_cast<double>(state.iterations()) * round_trips;
    state.counters["guest_round_trip_ns"] = guest_ns / trips;
    state.counters["raw_round_trip_ns"] = raw_ns / trips;
    state.counters["guest_to_raw_ratio"] = guest_ns / raw_ns;
}
BENCHMARK(BM_GuestHandOffVersusRawPingPong)->Unit(benchmark::kMillisecond);

} // namespace
