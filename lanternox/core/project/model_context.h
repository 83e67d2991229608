#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "lanternox_files/core/model.h"

namespace lanternox {

// A model shared with other threads. It is used only while entered; entering takes a re-entrant
// lock, so code that already holds it (a save started from inside an edit) can enter again.
// The project hands out one context per ROM path; every context of a path is the same object.
class ModelContextBase {
public:
    // The entered state: holds the lock for as long as it lives and gives the model.
    template <typename M>
    class Entered {
    public:
        Entered(std::recursive_mutex& mutex, M& model) : lock(mutex), model_ref(&model) {}
        M& operator*() const { return *model_ref; }
        M* operator->() const { return model_ref; }
        M& get() const { return *model_ref; }

    private:
        std::unique_lock<std::recursive_mutex> lock;
        M* model_ref;
    };

    virtual ~ModelContextBase() = default;
    ModelContextBase(const ModelContextBase&) = delete;
    ModelContextBase& operator=(const ModelContextBase&) = delete;

    [[nodiscard]] Entered<lanternox_files::Model> enter_model() { return {mutex, *wrapped}; }

protected:
    explicit ModelContextBase(std::shared_ptr<lanternox_files::Model> model) : wrapped(std::move(model)) {}

    std::recursive_mutex mutex;
    // Kept alive by the context: a file written anew drops the project's model, and a context
    // handed out before keeps the old one.
    std::shared_ptr<lanternox_files::Model> wrapped;
};

template <typename M = lanternox_files::Model>
class ModelContext : public ModelContextBase {
public:
    explicit ModelContext(std::shared_ptr<M> model) : ModelContextBase(model), typed(model.get()) {}

    // `auto entered = context->enter(); entered->field = ...;` The lock ends with `entered`.
    [[nodiscard]] Entered<M> enter() { return {mutex, *typed}; }

private:
    M* typed;
};

}  // namespace lanternox
