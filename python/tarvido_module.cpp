// tarvido._tarvido: tarvido.h for Python. It is built on the limited API of Python 3.10, so that
// one build serves 3.10 and every later version. A str crosses as its UTF-8 bytes and a size,
// and the library's answers come back as Python values; every rule stays in the library.
//
// Module-level state is set once at import and never released: the record types, the names of
// kinds and reasons, and the records that never change (an invalid verdict, a message).
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "tarvido.h"

namespace {

// Slots in each table indexed by kind or reason. Slot 0 stays NULL, so at most 15 names are
// loaded.
constexpr int MaxNames = 16;
// One slot for each status up to TARVIDO_ENTRY_NOT_A_NUMBER, so that a status is its own index.
// EvaluateEntry treats a slot that MakeConstants left NULL as an unknown status.
constexpr int EntryStatusCount = TARVIDO_ENTRY_NOT_A_NUMBER + 1;

PyTypeObject* EntryType;
PyTypeObject* VerdictType;
PyObject* KindNames[MaxNames];    // by kind; NULL for TARVIDO_KIND_NONE and past the last
PyObject* ReasonNames[MaxNames];  // by reason; NULL for TARVIDO_VALID and past the last
int KindCount;                    // kinds 1 to KindCount - 1 have names
// One past the last named reason. KnownVerdict tests against both counts before a verdict may
// index a table.
int ReasonCount;
PyObject* InvalidVerdicts[MaxNames];         // by reason: the same record for every invalid text
PyObject* MessageEntries[EntryStatusCount];  // by entry status: the record of each message
PyObject* Urandom;                           // os.urandom, for a seed when none is given
PyObject* PandasNa;                          // pandas.NA, once a call has met pandas

// What a caller passed: its positional arguments, then its keywords by name.
struct Parameters {
    const char* function;
    // The order here is the order of values[] in ParseArguments. Required names must come first,
    // since `required` counts from the start.
    const char* const* names;
    // Arguments past this number are accepted by keyword only.
    int positional;  // how many may come by position
    int required;
    int count;
};

// The name of an object's type, for messages (%S: a metaclass may make it any object). A new
// reference, or NULL with an error set.
PyObject* TypeName(PyObject* object) {
    // Read as an attribute because the limited API hides the fields of the type object.
    return PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__name__");
}

void WrongType(const char* function, const char* argument, const char* expected, PyObject* object) {
    PyObject* name = TypeName(object);
    // If the name cannot be had, the error of that lookup stays set, so the caller can report
    // failure either way.
    if (name != nullptr) {
        PyErr_Format(PyExc_TypeError, "%s() argument '%s' must be %s, not %S", function, argument,
                     expected, name);
        Py_DECREF(name);
    }
}

// Sorts fast-call arguments into values[], by the order of p.names; a missing optional
// argument is NULL. Borrowed references.
bool ParseArguments(const Parameters& p, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    PyObject** values) {
    if (nargs > p.positional) {
        PyErr_Format(PyExc_TypeError, "%s() takes %d positional argument%s but %zd were given",
                     p.function, p.positional, p.positional == 1 ? "" : "s", nargs);
        return false;
    }
    for (int i = 0; i < p.count; ++i) {
        // Every slot is written, so that NULL can later mean "not given".
        values[i] = i < nargs ? args[i] : nullptr;
    }
    // In a fast call kwnames holds only the names; their values follow the positional ones in
    // args. For check_id("x", strict=True) nargs is 1 and True is args[1], that is args[nargs +
    // 0].
    Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_Size(kwnames);
    for (Py_ssize_t k = 0; k < keywords; ++k) {
        PyObject* keyword = PyTuple_GetItem(kwnames, k);
        int found = -1;
        for (int i = 0; i < p.count && found < 0; ++i) {
            if (PyUnicode_CompareWithASCIIString(keyword, p.names[i]) == 0) {
                found = i;
            }
        }
        if (found < 0) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'",
                         p.function, keyword);
            return false;
        }
        // The slot may have been filled by position, as in check_id("x", text="y").
        if (values[found] != nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", p.function,
                         p.names[found]);
            return false;
        }
        values[found] = args[nargs + k];
    }
    // Tested last, since a required argument may also come by keyword.
    for (int i = 0; i < p.required; ++i) {
        if (values[i] == nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s'", p.function,
                         p.names[i]);
            return false;
        }
    }
    return true;
}

// A str as UTF-8. A lone surrogate, which UTF-8 cannot hold, becomes one '?'; the bytes then
// live in `owner`, which the caller releases.
struct Utf8 {
    const char* data;
    Py_ssize_t size;
    PyObject* owner;
};

// First asks for the UTF-8 that the str keeps for itself: nothing is copied for the caller, and
// `data` lives as long as `text`. Only an encoding error leads to the second try, whose bytes
// `owner` holds. Any other failure, such as lack of memory, is passed on with its error set.
bool Utf8Of(PyObject* text, Utf8& utf8) {
    utf8.owner = nullptr;
    utf8.data = PyUnicode_AsUTF8AndSize(text, &utf8.size);
    if (utf8.data != nullptr) {
        return true;
    }
    if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) {
        return false;
    }
    // The error of the first try must be gone before the next call into Python.
    PyErr_Clear();
    utf8.owner = PyUnicode_AsEncodedString(text, "utf-8", "replace");
    if (utf8.owner == nullptr) {
        return false;
    }
    utf8.data = PyBytes_AsString(utf8.owner);
    utf8.size = PyBytes_Size(utf8.owner);
    return utf8.data != nullptr;
}

// On a wrong type utf8 is not written at all, so a caller that gets false must return without
// touching utf8.owner.
bool TextArgument(const char* function, const char* argument, PyObject* object, Utf8& utf8) {
    if (!PyUnicode_Check(object)) {
        WrongType(function, argument, "str", object);
        return false;
    }
    return Utf8Of(object, utf8);
}

// The library's flags for the keyword `strict`, which must be a bool when given.
bool StrictFlags(const char* function, PyObject* strict, unsigned& flags) {
    flags = 0;
    if (strict == nullptr) {
        return true;
    }
    // Only True and False pass; 1 or None is a TypeError and is not judged by its truth value.
    if (!PyBool_Check(strict)) {
        WrongType(function, "strict", "bool", strict);
        return false;
    }
    if (strict == Py_True) {
        flags = TARVIDO_STRICT;
    }
    return true;
}

// A whole number from 0 to 2**64 - 1.
bool Uint64Argument(const char* function, const char* argument, PyObject* object,
                    std::uint64_t& value) {
    // Accepts whatever has __index__, such as a NumPy integer, but not a float or a str.
    if (!PyIndex_Check(object)) {
        WrongType(function, argument, "int", object);
        return false;
    }
    PyObject* number = PyNumber_Index(object);
    if (number == nullptr) {
        return false;
    }
    unsigned long long converted = PyLong_AsUnsignedLongLong(number);
    // All bits set is both the error mark and the legal value 2**64 - 1; only a pending error
    // tells them apart.
    bool ok = !(converted == static_cast<unsigned long long>(-1) && PyErr_Occurred());
    // A negative or too large number arrives as OverflowError and leaves as a ValueError that
    // names the argument. This comes before the release below because the message prints the
    // number.
    if (!ok && PyErr_ExceptionMatches(PyExc_OverflowError)) {
        PyErr_Clear();
        PyErr_Format(PyExc_ValueError, "%s() argument '%s' must be from 0 to 2**64 - 1, not %R",
                     function, argument, number);
    }
    Py_DECREF(number);
    value = converted;
    return ok;
}

// Makes a record of `count` fields, which must match the type's own number. The caller keeps its
// references to the fields.
PyObject* NewRecord(PyTypeObject* type, PyObject* const* fields, int count) {
    PyObject* record = PyStructSequence_New(type);
    if (record == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        // PyStructSequence_SetItem takes over a reference, so each field gets an extra one first.
        // Without it, shared objects such as None and the kind names would lose a reference with
        // each record released.
        Py_INCREF(fields[i]);
        PyStructSequence_SetItem(record, i, fields[i]);
    }
    return record;
}

// A reason and kind that the names cover, so that they can index them.
bool KnownVerdict(const tarvido_verdict& verdict) {
    // A valid verdict is tested by its kind and an invalid one by its reason; the other number is
    // not looked at. Zero is refused for both because slot 0 has no name.
    bool known = verdict.reason == TARVIDO_VALID
                     ? verdict.kind > 0 && verdict.kind < KindCount
                     : verdict.reason > 0 && verdict.reason < ReasonCount;
    if (!known) {
        PyErr_Format(PyExc_SystemError, "unknown verdict: reason %d, kind %d", verdict.reason,
                     verdict.kind);
    }
    return known;
}

// The normal form of a valid verdict as a str: the text itself when it is already in normal
// form (most texts of a clean column are), so that no new str is made.
PyObject* NormalText(const tarvido_verdict& verdict, PyObject* text, const char* utf8,
                     std::size_t size) {
    std::size_t length = std::strlen(verdict.normal);
    // A str subclass is not handed back, so the result is a plain str. The sizes are compared
    // first, which keeps memcmp within both texts.
    if (text != nullptr && PyUnicode_CheckExact(text) && size == length &&
        std::memcmp(utf8, verdict.normal, length) == 0) {
        return Py_NewRef(text);
    }
    return PyUnicode_FromStringAndSize(verdict.normal, static_cast<Py_ssize_t>(length));
}

// A verdict as a record, for the text whose UTF-8 it judged (text may be NULL). Invalid ones
// are shared: they hold nothing but their reason.
PyObject* VerdictObject(const tarvido_verdict& verdict, PyObject* text, const char* utf8,
                        std::size_t size) {
    // Has to come first, since both table lookups below use the verdict's numbers as indexes.
    if (!KnownVerdict(verdict)) {
        return nullptr;
    }
    if (verdict.reason != TARVIDO_VALID) {
        return Py_NewRef(InvalidVerdicts[verdict.reason]);
    }
    PyObject* normal = NormalText(verdict, text, utf8, size);
    if (normal == nullptr) {
        return nullptr;
    }
    PyObject* fields[] = {Py_True, KindNames[verdict.kind], normal, Py_None};
    PyObject* record = NewRecord(VerdictType, fields, 4);
    // NewRecord took a reference of its own, or failed before taking one, so this one is released
    // in both cases.
    Py_DECREF(normal);
    return record;
}

PyObject* DniLetter(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const char* const names[] = {"number"};
    static const Parameters parameters = {"dni_letter", names, 1, 1, 1};
    PyObject* values[1];
    std::uint64_t number;
    // The order counts: values[] is complete only when ParseArguments succeeds, and || keeps the
    // second call from reading it otherwise.
    if (!ParseArguments(parameters, args, nargs, kwnames, values) ||
        !Uint64Argument("dni_letter", "number", values[0], number)) {
        return nullptr;
    }
    char letter = tarvido_dni_letter(number);
    return PyUnicode_FromStringAndSize(&letter, 1);
}

PyObject* EvaluateEntry(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const char* const names[] = {"text"};
    static const Parameters parameters = {"evaluate_entry", names, 1, 1, 1};
    PyObject* values[1];
    Utf8 text;
    if (!ParseArguments(parameters, args, nargs, kwnames, values) ||
        !TextArgument("evaluate_entry", "text", values[0], text)) {
        return nullptr;
    }
    PyObject* result = nullptr;
    // The status picks the branch. Only a letter needs a second call for its text, since the
    // messages are records made at import.
    int status = tarvido_evaluate_entry(text.data, static_cast<size_t>(text.size), 0, nullptr);
    if (status == TARVIDO_ENTRY_LETTER) {
        char shown[TARVIDO_ENTRY_TEXT_MAX];
        int length =
            tarvido_entry_text(text.data, static_cast<size_t>(text.size), 0, shown, sizeof shown);
        // A negative length or one that reaches the buffer's size counts as failure, so no byte
        // past the end of `shown` is read.
        PyObject* output = length >= 0 && length < static_cast<int>(sizeof shown)
                               ? PyUnicode_FromStringAndSize(shown, length)
                               : nullptr;
        if (output != nullptr) {
            PyObject* fields[] = {output, Py_False};
            result = NewRecord(EntryType, fields, 2);
            Py_DECREF(output);
        } else if (!PyErr_Occurred()) {
            // Reached when the length was refused. If making the str failed, Python has already
            // set its own error, which is kept.
            PyErr_SetString(PyExc_SystemError, "the entry's text did not fit");
        }
    } else if (status > 0 && status < EntryStatusCount && MessageEntries[status] != nullptr) {
        result = MessageEntries[status];
        // The table keeps its reference and the caller gets a new one.
        Py_INCREF(result);
    } else {
        PyErr_Format(PyExc_SystemError, "unknown entry status %d", status);
    }
    // The owner is NULL unless a surrogate forced a copy. It is released only here, after the last
    // use of text.data.
    Py_XDECREF(text.owner);
    return result;
}

// check_id and is_valid: the verdict on one text, or false with an error set.
bool CheckOne(const char* function, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
              tarvido_verdict& verdict, PyObject** object) {
    static const char* const names[] = {"text", "strict"};
    // Not static, unlike in the other functions, because `function` differs between the callers.
    const Parameters parameters = {function, names, 1, 1, 2};
    PyObject* values[2];
    unsigned flags;
    Utf8 text;
    // The text comes last because it is the only argument that can leave an owner to release; a
    // failure in the earlier two has nothing to clean up.
    if (!ParseArguments(parameters, args, nargs, kwnames, values) ||
        !StrictFlags(function, values[1], flags) ||
        !TextArgument(function, "text", values[0], text)) {
        return false;
    }
    tarvido_check_id(text.data, static_cast<size_t>(text.size), flags, &verdict);
    // With `object` NULL only the verdict is wanted and no record is made. If surrogates were
    // replaced, the bytes are not those of the str, so it is not offered for reuse as the normal
    // form. The record is built before the owner goes, since text.data may point into it.
    if (object != nullptr) {
        *object = VerdictObject(verdict, text.owner == nullptr ? values[0] : nullptr, text.data,
                                static_cast<std::size_t>(text.size));
    }
    Py_XDECREF(text.owner);
    return object == nullptr || *object != nullptr;
}

PyObject* CheckId(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    tarvido_verdict verdict;
    PyObject* result = nullptr;
    // The returned flag can be ignored: on failure the result stays NULL and an error is set,
    // which is what Python expects.
    CheckOne("check_id", args, nargs, kwnames, verdict, &result);
    return result;
}

PyObject* IsValid(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    tarvido_verdict verdict;
    if (!CheckOne("is_valid", args, nargs, kwnames, verdict, nullptr)) {
        return nullptr;
    }
    return PyBool_FromLong(verdict.reason == TARVIDO_VALID);
}

// Many texts cross into the library together: their UTF-8 laid end to end, as
// tarvido_check_ids takes them. A missing value takes a place of its own, as an empty text
// whose verdict is not used.
constexpr Py_ssize_t BatchCount = 1024;
// For a full batch of 1024 texts this leaves 64 bytes each. A single text above the limit bypasses
// the batch in AddItem.
constexpr std::int64_t BatchBytes = 64 * 1024;

// Filled by AddItem and emptied by Flush. Text i lies from offsets[i] up to offsets[i + 1], so
// offsets[0] is 0 and offsets[count] is both the number of bytes used and the place of the next
// text. Texts of 9 and 8 bytes give the offsets 0, 9 and 17.
struct Batch {
    char data[BatchBytes];
    std::int64_t offsets[BatchCount + 1];
    // The references keep each str alive after the iterator has let go of it, until the sink has
    // had the chance to return it as the normal form.
    PyObject* texts[BatchCount];  // owned; NULL for a missing value
    tarvido_verdict verdicts[BatchCount];
    Py_ssize_t count;
};

// Where the verdicts go, in order. `take` gets each one with the text it judged, or NULLs for
// a missing value.
struct Sink {
    // Returns false with an error set, which ends the whole run. The pointers are borrowed for the
    // call. A verdict without a text is not a missing value: it means that there is no str to
    // reuse.
    bool (*take)(void* state, const tarvido_verdict* verdict, PyObject* text, const char* utf8,
                 std::size_t size);
    // What `take` adds to: a list for AppendVerdict, a Columns for AppendColumns.
    void* state;
};

// A second call finds a count of 0 and does nothing, which CheckAll relies on. offsets[0] is left
// at 0, so the next text starts at the beginning of data again.
void Release(Batch& batch) {
    for (Py_ssize_t i = 0; i < batch.count; ++i) {
        Py_XDECREF(batch.texts[i]);
    }
    batch.count = 0;
}

// Judges all waiting texts in one library call and hands the verdicts on in the order of the
// items. When the sink fails, the remaining verdicts are skipped, but the batch is emptied all the
// same. With an empty batch the sink is not called.
bool Flush(Batch& batch, unsigned flags, const Sink& sink) {
    tarvido_check_ids(batch.data, batch.offsets, static_cast<size_t>(batch.count), flags,
                      batch.verdicts);
    bool ok = true;
    for (Py_ssize_t i = 0; i < batch.count && ok; ++i) {
        std::int64_t start = batch.offsets[i];
        // A NULL text marks a missing value, and the verdict on its empty place is dropped. An
        // empty str has a text and keeps its verdict.
        ok = batch.texts[i] == nullptr
                 ? sink.take(sink.state, nullptr, nullptr, nullptr, 0)
                 : sink.take(sink.state, &batch.verdicts[i], batch.texts[i], batch.data + start,
                             static_cast<std::size_t>(batch.offsets[i + 1] - start));
    }
    Release(batch);
    return ok;
}

// None, a float NaN (as pandas and NumPy leave a missing value) or pandas.NA.
bool IsMissing(PyObject* item) {
    if (item == Py_None) {
        return true;
    }
    if (PyFloat_Check(item)) {
        // numpy.float64 is a subclass of float and is covered too. A float that is not NaN is not
        // missing, and AddItem then refuses it.
        return std::isnan(PyFloat_AsDouble(item));
    }
    if (PandasNa == nullptr) {
        // Only a program that has imported pandas can hold pandas.NA.
        PyObject* modules = PySys_GetObject("modules");
        // Both lookups give borrowed references. Only the attribute fetched below is a new one,
        // and it is kept in PandasNa.
        PyObject* pandas = modules == nullptr ? nullptr : PyDict_GetItemString(modules, "pandas");
        if (pandas != nullptr) {
            PandasNa = PyObject_GetAttrString(pandas, "NA");
            if (PandasNa == nullptr) {
                // A pandas that has no NA, for instance while it is still being imported, is no
                // error here; the next call looks again.
                PyErr_Clear();
            }
        }
    }
    // Compared by identity, since == with pandas.NA gives NA again and not a truth value.
    return PandasNa != nullptr && item == PandasNa;
}

// Adds one item to the batch, flushing it first when full; a text too long for a batch is
// checked on its own.
bool AddItem(const char* function, const char* argument, Batch& batch, PyObject* item,
             Py_ssize_t index, unsigned flags, const Sink& sink) {
    // The str test comes first, so that the usual item skips the tests for missing values.
    bool missing = !PyUnicode_Check(item) && IsMissing(item);
    // A missing value keeps this size of 0: it takes an offset but no bytes, and has no owner to
    // release.
    Utf8 text = {nullptr, 0, nullptr};
    if (!missing) {
        if (!PyUnicode_Check(item)) {
            PyObject* name = TypeName(item);
            if (name != nullptr) {
                PyErr_Format(PyExc_TypeError,
                             "%s() argument '%s' must hold str or None, not %S (item %zd)",
                             function, argument, name, index);
                Py_DECREF(name);
            }
            return false;
        }
        if (!Utf8Of(item, text)) {
            return false;
        }
    }
    bool ok = true;
    std::int64_t size = text.size;
    // With 65530 bytes used, 6 are left, so a text of 9 bytes flushes first. A text too long for
    // any batch also flushes here, so that its verdict comes after those of the items before it.
    if (batch.count == BatchCount || size > BatchBytes - batch.offsets[batch.count]) {
        ok = Flush(batch, flags, sink);
    }
    if (ok && size > BatchBytes) {
        tarvido_verdict verdict;
        tarvido_check_id(text.data, static_cast<size_t>(size), flags, &verdict);
        // The verdict pointer shows that the value is not missing; the NULL text makes the sink
        // build a new str if it needs one.
        ok = sink.take(sink.state, &verdict, nullptr, nullptr, 0);
    } else if (ok) {
        // Read only now, since the flush above may have set the count back to 0 and with it the
        // start.
        std::int64_t start = batch.offsets[batch.count];
        // For a missing value text.data is NULL, which memcpy must not be given even for zero
        // bytes.
        if (size > 0) {
            std::memcpy(batch.data + start, text.data, static_cast<size_t>(size));
        }
        batch.texts[batch.count] = missing ? nullptr : Py_NewRef(item);
        // The end of this text is the start of the next. The count grows only after the slot above
        // is filled, so Release meets no unset pointer.
        batch.offsets[++batch.count] = start + size;
    }
    // The bytes have been copied or judged by now, so the replacement text can go.
    Py_XDECREF(text.owner);
    return ok;
}

// Takes the items one at a time, so an iterable of any length, a generator included, needs one
// batch of memory besides what the sink keeps. On false an error is set, and the sink may already
// have received some verdicts.
bool CheckAll(const char* function, const char* argument, PyObject* iterable, unsigned flags,
              const Sink& sink) {
    PyObject* iterator = PyObject_GetIter(iterable);
    if (iterator == nullptr) {
        // Only a TypeError is reworded to name the argument; any other error raised while getting
        // the iterator passes through.
        if (PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            WrongType(function, argument, "iterable", iterable);
        }
        return false;
    }
    Batch* batch = static_cast<Batch*>(PyMem_Malloc(sizeof(Batch)));
    if (batch == nullptr) {
        Py_DECREF(iterator);
        PyErr_NoMemory();
        return false;
    }
    // The memory comes uninitialised. These two values are enough, because every other slot is
    // written before it is read.
    batch->count = 0;
    batch->offsets[0] = 0;
    bool ok = true;
    Py_ssize_t index = 0;
    while (ok) {
        PyObject* item = PyIter_Next(iterator);
        if (item == nullptr) {
            // NULL means either the end or an error. At the end the last, partly filled batch is
            // flushed; after an error the waiting items get no verdict.
            ok = !PyErr_Occurred() && Flush(*batch, flags, sink);
            break;
        }
        ok = AddItem(function, argument, *batch, item, index++, flags, sink);
        // The batch holds a reference of its own to a text it still needs.
        Py_DECREF(item);
    }
    // After an error the batch may still own texts; after the final flush this does nothing.
    Release(*batch);
    PyMem_Free(batch);
    Py_DECREF(iterator);
    return ok;
}

bool AppendVerdict(void* state, const tarvido_verdict* verdict, PyObject* text, const char* utf8,
                   std::size_t size) {
    PyObject* value =
        verdict == nullptr ? Py_NewRef(Py_None) : VerdictObject(*verdict, text, utf8, size);
    if (value == nullptr) {
        return false;
    }
    int failed = PyList_Append(static_cast<PyObject*>(state), value);
    // PyList_Append takes its own reference, unlike PyList_SetItem, so this one is released
    // whether or not it worked.
    Py_DECREF(value);
    return failed == 0;
}

PyObject* CheckIds(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const char* const names[] = {"texts", "strict"};
    static const Parameters parameters = {"check_ids", names, 1, 1, 2};
    PyObject* values[2];
    unsigned flags;
    if (!ParseArguments(parameters, args, nargs, kwnames, values) ||
        !StrictFlags("check_ids", values[1], flags)) {
        return nullptr;
    }
    // Starts empty and grows, since an iterable need not know its length.
    PyObject* verdicts = PyList_New(0);
    if (verdicts == nullptr) {
        return nullptr;
    }
    if (!CheckAll("check_ids", "texts", values[0], flags, {AppendVerdict, verdicts})) {
        // A failure part of the way drops the verdicts gathered so far; the caller gets the
        // exception alone.
        Py_DECREF(verdicts);
        return nullptr;
    }
    return verdicts;
}

// The verdicts as columns, for a DataFrame: `valid` and `missing` one byte each, then the
// kind, normal form and reason, None where they do not apply.
struct Columns {
    // Both byte arrays have room for `capacity` entries, of which `size` are used. The lists hold
    // kind, normal form and reason in that order. CheckColumns frees all of them, after a failure
    // too.
    char* valid;
    char* missing;
    Py_ssize_t size;
    Py_ssize_t capacity;
    PyObject* lists[3];
};

bool AppendColumns(void* state, const tarvido_verdict* verdict, PyObject* text, const char* utf8,
                   std::size_t size) {
    Columns& columns = *static_cast<Columns*>(state);
    if (columns.size == columns.capacity) {
        Py_ssize_t capacity = columns.capacity == 0 ? 1024 : columns.capacity * 2;
        char* valid = static_cast<char*>(PyMem_Realloc(columns.valid, capacity));
        // Each pointer is stored as soon as its block has grown, because the old block may be
        // gone. If the other one then fails, CheckColumns still frees the right memory.
        if (valid != nullptr) {
            columns.valid = valid;
        }
        char* missing = static_cast<char*>(PyMem_Realloc(columns.missing, capacity));
        if (missing != nullptr) {
            columns.missing = missing;
        }
        if (valid == nullptr || missing == nullptr) {
            PyErr_NoMemory();
            return false;
        }
        // Raised only once both blocks have grown, so it never promises more than either holds.
        columns.capacity = capacity;
    }
    bool valid = verdict != nullptr && verdict->reason == TARVIDO_VALID;
    // The two bytes tell three cases apart: valid is 1 and 0, missing is 0 and 1, invalid is 0 and
    // 0.
    columns.valid[columns.size] = valid;
    columns.missing[columns.size] = verdict == nullptr;
    ++columns.size;
    PyObject* fields[3] = {Py_None, Py_None, Py_None};
    PyObject* normal = nullptr;
    if (verdict != nullptr && !KnownVerdict(*verdict)) {
        return false;
    }
    if (valid) {
        normal = NormalText(*verdict, text, utf8, size);
        if (normal == nullptr) {
            return false;
        }
        // Names are borrowed from the tables; only `normal` is owned here and released at the end.
        fields[0] = KindNames[verdict->kind];
        fields[1] = normal;
    } else if (verdict != nullptr) {
        fields[2] = ReasonNames[verdict->reason];
    }
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
        // Each list gets an entry for every item, None included, so that row i of all columns
        // belongs to item i.
        ok = PyList_Append(columns.lists[i], fields[i]) == 0;
    }
    Py_XDECREF(normal);
    return ok;
}

PyObject* CheckColumns(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const char* const names[] = {"series", "strict"};
    // Errors name check_series, for which the columns are made, and not _check_columns.
    static const Parameters parameters = {"check_series", names, 1, 1, 2};
    PyObject* values[2];
    unsigned flags;
    if (!ParseArguments(parameters, args, nargs, kwnames, values) ||
        !StrictFlags("check_series", values[1], flags)) {
        return nullptr;
    }
    Columns columns = {nullptr, nullptr, 0, 0, {PyList_New(0), PyList_New(0), PyList_New(0)}};
    PyObject* result = nullptr;
    // If a list could not be made, the error is already set, the check is skipped and the result
    // stays NULL.
    if (columns.lists[0] != nullptr && columns.lists[1] != nullptr && columns.lists[2] != nullptr &&
        CheckAll("check_series", "series", values[0], flags, {AppendColumns, &columns})) {
        // N hands the new bytearrays over to the tuple, while O adds a reference, so the lists are
        // still released below. With no items the buffers are NULL and the size 0, which gives
        // empty bytearrays.
        result =
            Py_BuildValue("(NNOOO)", PyByteArray_FromStringAndSize(columns.valid, columns.size),
                          PyByteArray_FromStringAndSize(columns.missing, columns.size),
                          columns.lists[0], columns.lists[1], columns.lists[2]);
    }
    // The bytearrays hold copies. Freeing NULL does nothing, so this also serves the early
    // failures.
    PyMem_Free(columns.valid);
    PyMem_Free(columns.missing);
    for (PyObject* list : columns.lists) {
        Py_XDECREF(list);
    }
    return result;
}

// The kind of the keyword `kind`, or 0 with an error set.
int KindArgument(PyObject* kind) {
    if (kind == nullptr) {
        return TARVIDO_KIND_DNI;
    }
    if (!PyUnicode_Check(kind)) {
        WrongType("generate_ids", "kind", "str", kind);
        return 0;
    }
    for (int k = 1; k < KindCount; ++k) {
        int compared = PyUnicode_Compare(kind, KindNames[k]);
        if (compared == 0) {
            return k;
        }
        // PyUnicode_Compare gives -1 both for "less than" and for an error; only a pending error
        // ends the search.
        if (compared == -1 && PyErr_Occurred()) {
            return 0;
        }
    }
    PyObject* known = PyUnicode_FromString("");
    for (int k = 1; k < KindCount && known != nullptr; ++k) {
        // Joins the names for the message: three kinds a, b and c read 'a', 'b' or 'c'. They come
        // from the library's own table, so the message follows its list of kinds.
        const char* separator = k == 1 ? "" : k == KindCount - 1 ? " or " : ", ";
        PyObject* longer = PyUnicode_FromFormat("%U%s'%U'", known, separator, KindNames[k]);
        // The old text is dropped even when the new one could not be made; NULL then ends the loop
        // with the error set.
        Py_DECREF(known);
        known = longer;
    }
    if (known != nullptr) {
        PyErr_Format(PyExc_ValueError, "generate_ids() argument 'kind' must be %U, not %R", known,
                     kind);
        Py_DECREF(known);
    }
    return 0;
}

// A fresh seed from the system's random source.
bool RandomSeed(std::uint64_t& seed) {
    PyObject* bytes = PyObject_CallFunction(Urandom, "i", 8);
    if (bytes == nullptr) {
        return false;
    }
    const char* data = PyBytes_AsString(bytes);
    bool ok = data != nullptr && PyBytes_Size(bytes) == 8;
    if (ok) {
        // Copied as the bytes lie in memory: for a random seed their order makes no difference.
        std::memcpy(&seed, data, sizeof seed);
    } else if (!PyErr_Occurred()) {
        // A result that is not bytes has already raised TypeError in PyBytes_AsString, so only a
        // wrong length needs this error.
        PyErr_SetString(PyExc_SystemError, "os.urandom(8) did not give 8 bytes");
    }
    Py_DECREF(bytes);
    return ok;
}

PyObject* GenerateIds(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const char* const names[] = {"n", "kind", "seed"};
    static const Parameters parameters = {"generate_ids", names, 1, 1, 3};
    PyObject* values[3];
    if (!ParseArguments(parameters, args, nargs, kwnames, values)) {
        return nullptr;
    }
    if (!PyIndex_Check(values[0])) {
        WrongType("generate_ids", "n", "int", values[0]);
        return nullptr;
    }
    PyObject* number = PyNumber_Index(values[0]);
    if (number == nullptr) {
        return nullptr;
    }
    Py_ssize_t count = PyLong_AsSsize_t(number);
    // A number too large for Py_ssize_t gives -1 with OverflowError. Clearing the error leaves
    // just the -1, so that 2**70 gets the same ValueError below as -5 does.
    if (count == -1 && PyErr_Occurred() && PyErr_ExceptionMatches(PyExc_OverflowError)) {
        PyErr_Clear();
    }
    if (count < 0 && !PyErr_Occurred()) {
        PyErr_Format(PyExc_ValueError, "generate_ids() argument 'n' must be from 0 to %zd, not %R",
                     PY_SSIZE_T_MAX, number);
    }
    // Released only after the message above has printed it; the pending error is looked at next.
    Py_DECREF(number);
    if (PyErr_Occurred()) {
        return nullptr;
    }
    int kind = KindArgument(values[1]);
    if (kind == 0) {
        return nullptr;
    }
    std::uint64_t seed;
    // None counts as no seed, while 0 is a seed like any other.
    bool seeded = values[2] == nullptr || values[2] == Py_None
                      ? RandomSeed(seed)
                      : Uint64Argument("generate_ids", "seed", values[2], seed);
    if (!seeded) {
        return nullptr;
    }
    // The slots are NULL until filled. An n too large for memory fails here, before there is a
    // generator to free.
    PyObject* ids = PyList_New(count);
    if (ids == nullptr) {
        return nullptr;
    }
    tarvido_generator* generator = tarvido_generator_new(seed);
    if (generator == nullptr) {
        Py_DECREF(ids);
        return PyErr_NoMemory();
    }
    for (Py_ssize_t i = 0; i < count; ++i) {
        // Has to hold the identifier and its closing NUL, which strlen looks for.
        char id[10];
        PyObject* text = tarvido_generate_id(generator, kind, id) == 0
                             ? PyUnicode_FromStringAndSize(id, std::strlen(id))
                             : nullptr;
        if (text == nullptr) {
            if (!PyErr_Occurred()) {
                PyErr_SetString(PyExc_SystemError, "the library refused to generate");
            }
            // Releases the partly filled list and sets ids to NULL, so that the shared exit below
            // frees the generator and reports the error.
            Py_CLEAR(ids);
            break;
        }
        // Takes over the reference to text, so nothing is released here.
        PyList_SetItem(ids, i, text);
    }
    tarvido_generator_free(generator);
    return ids;
}

// With these flags Python calls the function with the fast-call arguments, not those of
// PyCFunction. The cast goes through void (*)() because compilers may warn about a direct cast
// between unlike function types.
#define FAST_FUNCTION(name, function, doc)                                           \
    {                                                                                \
        name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function)), \
            METH_FASTCALL | METH_KEYWORDS, PyDoc_STR(doc)                            \
    }

// The part of a text before the two dashes is the signature that Python's inspection shows, so it
// has to agree with the Parameters of the function. The row of NULLs ends the table.
PyMethodDef Functions[] = {
    FAST_FUNCTION(
        "dni_letter", DniLetter,
        "dni_letter(number)\n--\n\nThe check letter of a DNI number, 0 <= number < 2**64."),
    FAST_FUNCTION("evaluate_entry", EvaluateEntry,
                  "evaluate_entry(text)\n--\n\nWhat the Tarvido window shows for an entry, and "
                  "whether it empties its input box."),
    FAST_FUNCTION("check_id", CheckId,
                  "check_id(text, *, strict=False)\n--\n\nThe verdict of tarvido-cli --check "
                  "on a whole identifier."),
    FAST_FUNCTION("is_valid", IsValid,
                  "is_valid(text, *, strict=False)\n--\n\nWhether check_id finds the identifier "
                  "valid."),
    FAST_FUNCTION("check_ids", CheckIds,
                  "check_ids(texts, *, strict=False)\n--\n\nThe verdicts on many identifiers; "
                  "None, NaN and pandas.NA stay None."),
    FAST_FUNCTION("generate_ids", GenerateIds,
                  "generate_ids(n, *, kind='dni', seed=None)\n--\n\nn random valid identifiers; "
                  "with a seed, those of tarvido-cli --generate --seed."),
    FAST_FUNCTION("_check_columns", CheckColumns, "The verdicts as columns, for check_series."),
    {nullptr, nullptr, 0, nullptr},
};

// The -1 tells Python that the module keeps its state in globals and so does not support
// sub-interpreters.
PyModuleDef Module = {
    PyModuleDef_HEAD_INIT,
    "tarvido._tarvido",
    nullptr,
    -1,
    Functions,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The order fixes each field's index: the arrays passed to NewRecord for an Entry must follow it.
PyStructSequence_Field EntryFields[] = {
    {"output_text", "what the window shows"},
    {"clear_input", "whether the window empties its input box"},
    {nullptr, nullptr},
};
PyStructSequence_Desc EntryDesc = {"tarvido.Entry", "What the window shows for an entry.",
                                   EntryFields, 2};

// VerdictObject and MakeConstants fill their arrays in this order, so a change here has to be made
// in both.
PyStructSequence_Field VerdictFields[] = {
    {"valid", "whether the identifier is valid"},
    {"kind", "dni, nie, klm or entity when valid; None otherwise"},
    {"normal", "the normal form when valid; None otherwise"},
    {"reason", "why it is invalid; None when valid"},
    {nullptr, nullptr},
};
PyStructSequence_Desc VerdictDesc = {"tarvido.Verdict", "The verdict on a whole identifier.",
                                     VerdictFields, 4};

// The names, and the records that never change, from the library itself.
bool MakeConstants() {
    // Asks for names from 1 until the library gives NULL. The loop runs on the global itself,
    // which ends one past the last name: names for 1 to 4 leave KindCount at 5.
    for (KindCount = 1; KindCount < MaxNames; ++KindCount) {
        const char* name = tarvido_kind_name(KindCount);
        if (name == nullptr) {
            break;
        }
        KindNames[KindCount] = PyUnicode_InternFromString(name);
        if (KindNames[KindCount] == nullptr) {
            return false;
        }
    }
    for (ReasonCount = 1; ReasonCount < MaxNames; ++ReasonCount) {
        const char* name = tarvido_reason_name(ReasonCount);
        if (name == nullptr) {
            break;
        }
        ReasonNames[ReasonCount] = PyUnicode_InternFromString(name);
        if (ReasonNames[ReasonCount] == nullptr) {
            return false;
        }
        PyObject* fields[] = {Py_False, Py_None, Py_None, ReasonNames[ReasonCount]};
        // Needs VerdictType, so the types must exist before this function runs.
        InvalidVerdicts[ReasonCount] = NewRecord(VerdictType, fields, 4);
        if (InvalidVerdicts[ReasonCount] == nullptr) {
            return false;
        }
    }
    const int messages[] = {TARVIDO_ENTRY_WRONG_LENGTH, TARVIDO_ENTRY_NOT_A_NUMBER};
    for (int status : messages) {
        PyObject* message = PyUnicode_FromString(tarvido_entry_message(status, 0));
        if (message == nullptr) {
            return false;
        }
        // The window empties its box after the message that the entry is not a number.
        PyObject* fields[] = {message, status == TARVIDO_ENTRY_NOT_A_NUMBER ? Py_True : Py_False};
        // The record holds its own reference to the message, which is why the next line can
        // release this one.
        MessageEntries[status] = NewRecord(EntryType, fields, 2);
        Py_DECREF(message);
        if (MessageEntries[status] == nullptr) {
            return false;
        }
    }
    PyObject* os = PyImport_ImportModule("os");
    if (os == nullptr) {
        return false;
    }
    // Fetched once at import, so that RandomSeed needs no import of its own.
    Urandom = PyObject_GetAttrString(os, "urandom");
    Py_DECREF(os);
    return Urandom != nullptr;
}

}  // namespace

PyMODINIT_FUNC PyInit__tarvido() {
    if (EntryType == nullptr) {
        EntryType = PyStructSequence_NewType(&EntryDesc);
        VerdictType = EntryType == nullptr ? nullptr : PyStructSequence_NewType(&VerdictDesc);
        if (VerdictType == nullptr || !MakeConstants()) {
            return nullptr;
        }
    }
    PyObject* module = PyModule_Create(&Module);
    if (module == nullptr) {
        return nullptr;
    }
    // PyModule_AddObjectRef adds a reference of its own, so the globals keep theirs even if the
    // module is released.
    if (PyModule_AddObjectRef(module, "Entry", reinterpret_cast<PyObject*>(EntryType)) < 0 ||
        PyModule_AddObjectRef(module, "Verdict", reinterpret_cast<PyObject*>(VerdictType)) < 0 ||
        PyModule_AddStringConstant(module, "__version__", tarvido_version_string()) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
