#pragma once

#include <QFuture>
#include <QPromise>

#include <exception>
#include <utility>

namespace kivoru {

// A future that has already finished with the given failure.
template <typename T> QFuture<T> failedFuture(std::exception_ptr error)
{
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(std::move(error));
    promise.finish();
    return future;
}

} // namespace kivoru
