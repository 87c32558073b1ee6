#pragma once

// The provider container: services, repositories and derived state are made, held and shared
// by named providers instead of by the screens that use them.
//
// - A provider object is a global description: a name and a create function that takes a Ref.
//   Its value lives in a ProviderContainer, made on first read, watch or listen.
// - ref.watch(p) makes the value depend on p: when p's value changes, the dependent value is
//   disposed (its onDispose callbacks run, its subscriptions end) and made anew. A change that
//   leaves the value equal (operator==, where the type has one) does not spread further.
//   ref.read(p) is a one-time look-up without a dependency; ref.listen(p, f) calls f on changes.
//   A listener runs once the change has marked everything that depends on it, and never while
//   a value is being made, so whatever it reads is current (stale values are made on the way).
// - Kinds: Provider<T> (plain), StateProvider<T> (a value set from outside through its
//   notifier()), FutureProvider<T> (a QCoro::Task<T>), StreamProvider<T> (the latest event of a
//   Stream<T>), AsyncNotifierProvider<N> (a notifier object whose build() gives the value),
//   StateNotifierProvider<N> (a notifier object whose operations publish its state). The
//   asynchronous kinds hold an AsyncValue<T> (loading, data or error) and offer future(): a task
//   for the first outcome (data, or the error rethrown).
// - ProviderFamily<P, Key>: one provider of kind P per key, made on first use of the key. Keys
//   are ordered with operator<.
// - autoDispose(): the value is dropped once nothing watches or listens to it; the check runs
//   from the event loop, so re-watching within one turn keeps the value. A family's
//   autoDispose(n) keeps the n most recently used of its idle members.
// - A container can be made with overrides (tests): a provider's create function or value
//   replaced, for one provider, a whole family or one family member.
// - dispose() (also on destruction) disposes every value before whatever it watched, read or
//   listened to, whatever the order they were made in; otherwise the newest first.
// - Everything runs on the UI thread. Callbacks handed to long-lived objects should capture
//   ref.container(), not the Ref: a Ref is valid only until its value is disposed, after which
//   its operations throw ProviderStateError (this is how an outdated async build is stopped).
//   When such an object may outlive the container, the callback also checks lifetime().
// - A create function that is itself a coroutine lambda must not capture anything: the frame
//   outlives a rebuild. Capture in a plain lambda that calls a coroutine function instead.

#include "platform/async_notifier_provider.h"
#include "platform/async_value.h"
#include "platform/future_provider.h"
#include "platform/provider.h"
#include "platform/provider_container_core.h"
#include "platform/provider_errors.h"
#include "platform/provider_family.h"
#include "platform/state_notifier_provider.h"
#include "platform/state_provider.h"
#include "platform/stream_provider.h"
