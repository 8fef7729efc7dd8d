// Stand-ins for host routines, declared from their catalogue rows.
//
// A stand-in is a sim::Recorder placed where the accessor of the row binds (an
// export by ordinal, or a jmp at module base + offset). Each call is recorded
// as the routine's arguments in the host's order and handed, converted to the
// handler's parameter types, to a C++ handler whose result goes back in eax.
//
// Where the arguments come from is derived, never written by hand:
//   - a TYPED thunk row: from the row's own type (stdcall, fastcall, thiscall
//     or cdecl are told apart by the type itself);
//   - an UNTYPED row: from an explicit host type, the one the caller uses with
//     HostCall<Type>;
//   - a cell reached through an outbound bridge: from the bridge's row in
//     Bridges.table (registers and stack words in argument order).
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/BridgeRows.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/ResolverModules.h"
#include "simhost/SimHost.h"

namespace mrvn::testing {

// Where each argument of a host routine is found at its entry.
struct ArgSource {
    enum Kind : uint8_t { Register, Stack } kind;
    uint8_t index;   // bridges::Reg, or the 0-based stack word after the return address
};
struct HostLayout {
    std::vector<ArgSource> args;
    uint32_t popBytes = 0;   // what the routine removes (ret n)
    int stackWords = 0;      // stack words to capture
};

// ---- layouts from function types ------------------------------------------------

template <class Fn>
struct TypeLayout;   // no layout for a type without a known convention

inline HostLayout StackLayout(int count, int inRegisters, const bridges::Reg* registers, bool calleePops) {
    HostLayout layout;
    for (int i = 0; i < count; ++i) {
        if (i < inRegisters)
            layout.args.push_back({ArgSource::Register, static_cast<uint8_t>(registers[i])});
        else
            layout.args.push_back({ArgSource::Stack, static_cast<uint8_t>(i - inRegisters)});
    }
    const int onStack = count > inRegisters ? count - inRegisters : 0;
    layout.stackWords = onStack;
    layout.popBytes = calleePops ? 4u * onStack : 0u;
    return layout;
}

inline constexpr bridges::Reg kFastcallRegs[] = {bridges::kEcx, bridges::kEdx};

template <class R, class... A>
struct TypeLayout<R __attribute__((stdcall)) (A...)> {
    using Signature = R(A...);
    static HostLayout Get() { return StackLayout(sizeof...(A), 0, nullptr, true); }
};
template <class R, class... A>
struct TypeLayout<R __attribute__((fastcall)) (A...)> {
    using Signature = R(A...);
    static HostLayout Get() { return StackLayout(sizeof...(A), 2, kFastcallRegs, true); }
};
template <class R, class... A>
struct TypeLayout<R __attribute__((thiscall)) (A...)> {
    using Signature = R(A...);
    static HostLayout Get() { return StackLayout(sizeof...(A), 1, kFastcallRegs, true); }
};
template <class R, class... A>
struct TypeLayout<R(A...)> {
    using Signature = R(A...);
    static HostLayout Get() { return StackLayout(sizeof...(A), 0, nullptr, false); }
};

// The layout of the host routine that an outbound bridge of Bridges.table calls.
HostLayout BridgeLayout(const char* accessorName);

// ---- converting words ------------------------------------------------------------

template <class T>
T FromWord(uint32_t word) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(static_cast<uintptr_t>(word));
    else if constexpr (std::is_same_v<T, bool>)
        return word != 0;
    else
        return static_cast<T>(word);
}
template <class T>
uint32_t ToWord(T value) {
    if constexpr (std::is_pointer_v<T>)
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    else
        return static_cast<uint32_t>(value);
}

template <class F>
struct CallableSignature : CallableSignature<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct CallableSignature<R (C::*)(A...) const> {
    using type = R(A...);
};
template <class C, class R, class... A>
struct CallableSignature<R (C::*)(A...)> {
    using type = R(A...);
};
template <class R, class... A>
struct CallableSignature<R (*)(A...)> {
    using type = R(A...);
};

template <class Sig>
struct Invoker;
template <class Sig>
struct Arity;
template <class R, class... A>
struct Arity<R(A...)> {
    static constexpr size_t value = sizeof...(A);
};
template <class R, class... A>
struct Invoker<R(A...)> {
    template <class F>
    static uint32_t Call(F& handler, const std::vector<uint32_t>& words) {
        return Apply(handler, words, std::index_sequence_for<A...>{});
    }
    template <class F, size_t... I>
    static uint32_t Apply(F& handler, const std::vector<uint32_t>& words, std::index_sequence<I...>) {
        if (words.size() < sizeof...(A))
            throw std::logic_error("stand-in handler takes more arguments than the layout gives");
        if constexpr (std::is_void_v<R>) {
            handler(FromWord<A>(words[I])...);
            return 0;
        } else {
            return ToWord(handler(FromWord<A>(words[I])...));
        }
    }
};

// ---- the stand-in --------------------------------------------------------------

class StandIn {
public:
    using Handler = std::function<uint32_t(const std::vector<uint32_t>& args)>;
    StandIn(HostAccessor& accessor, HostLayout layout, Handler handler);
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    const char* name() const { return accessor_.name; }
    // Every call so far: the arguments in the host routine's order.
    const std::vector<std::vector<uint32_t>>& calls() const { return calls_; }
    // The last call; with none recorded the running test fails and stops
    // (sim::FailTheRunningTest) instead of reading past an empty list.
    const std::vector<uint32_t>& last() const {
        if (calls_.empty())
            sim::FailTheRunningTest(std::string("last() of stand-in ") + name() + ", which was not called");
        return calls_.back();
    }
    // The recorder's own copies go too: a world cleared between runs (a fuzz
    // target's inputs) would otherwise keep every call it ever saw.
    void clear() {
        calls_.clear();
        recorder_.clear();
    }
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    void* entry() const { return recorder_.entry(); }

private:
    HostAccessor& accessor_;
    HostLayout layout_;
    Handler handler_;
    sim::Recorder recorder_;
    std::vector<std::vector<uint32_t>> calls_;
};

// The names of the stand-ins called, in the order of the calls, across every
// routine (World::callOrder() reads it; a new world and ClearCalls empty it).
std::vector<const char*>& StandInCallOrder();

// Places `standIn` where its accessor binds and forgets any earlier binding.
void PlaceStandIn(HostAccessor& accessor, const void* entry);

template <class F>
StandIn::Handler WrapHandler(F handler) {
    using Sig = typename CallableSignature<std::decay_t<F>>::type;
    return [handler = std::move(handler)](const std::vector<uint32_t>& words) mutable {
        return Invoker<Sig>::Call(handler, words);
    };
}

// A stand-in whose layout comes from a host function type (a TYPED row's own,
// or the type an UNTYPED row is called with). The handler takes the type's
// parameters (any convertible types of the same count).
// A handler that takes more arguments than the routine has is refused where it is declared.
template <class F>
HostLayout CheckedLayout(HostLayout layout, const char* name) {
    using Sig = typename CallableSignature<std::decay_t<F>>::type;
    if (Arity<Sig>::value > layout.args.size())
        throw std::logic_error(std::string("stand-in for ") + name + " takes more arguments than the routine has");
    return layout;
}

template <class HostType, class F>
std::unique_ptr<StandIn> MakeTypedStandIn(HostAccessor& accessor, F handler) {
    return std::make_unique<StandIn>(accessor, CheckedLayout<F>(TypeLayout<HostType>::Get(), accessor.name),
                                     WrapHandler(std::move(handler)));
}

// A stand-in for a host routine that own code reaches through an outbound bridge.
template <class F>
std::unique_ptr<StandIn> MakeBridgedStandIn(HostAccessor& accessor, F handler) {
    return std::make_unique<StandIn>(accessor, CheckedLayout<F>(BridgeLayout(accessor.name), accessor.name),
                                     WrapHandler(std::move(handler)));
}

}   // namespace mrvn::testing
