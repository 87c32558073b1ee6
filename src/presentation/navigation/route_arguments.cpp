/*
 * Translates between router locations and typed screen arguments. The route functions build board
 * locations from ids, the per-screen functions read a RouteState's path and query parameters into
 * argument structs, and the argumentList overloads flatten those structs into name and value
 * pairs. The names looked up here must match the route patterns' ":name" parts and the query keys
 * exactly, because a mismatch reads as an absent value, not as an error.
 */
#include "presentation/navigation/route_arguments.h"

namespace kivoru {

namespace {

QString required(const RouteState &state, QStringView name)
{
    // A route without this parameter gives an empty id, not a failure.
    return state.pathParameter(name).value_or(QString());
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void addOptional(ArgumentList &list, const char *name, const std::optional<QString> &value)
{
    // Tests presence, not content: "?email=" still adds an entry with empty text, while a location
    // without email adds none.
    if (value)
        list.emplace_back(QString::fromLatin1(name), *value);
}

} // namespace

QString boardRoute(const QString &boardId)
{
    // Encoding keeps the id in one segment: "a/b" gives "/board/a%2Fb", which RoutePattern splits
    // on "/" before it decodes the id.
    return QStringLiteral("/board/") + encodePathSegment(boardId);
}

QString boardEditRoute(const QString &boardId)
{
    return boardRoute(boardId) + QStringLiteral("/edit");
}

BoardScreenArguments boardScreenArguments(const RouteState &state)
{
    return {required(state, u"boardId"), state.queryParameter(u"workspace"), false, std::nullopt};
}

BoardScreenArguments inspectBoardScreenArguments(const RouteState &state)
{
    // The values follow the struct's member order. workspace and uid have the same type, so
    // swapping them would still compile.
    return {required(state, u"boardId"), std::nullopt, true, state.queryParameter(u"uid")};
}

BoardEditScreenArguments boardEditScreenArguments(const RouteState &state)
{
    return {required(state, u"boardId"), state.queryParameter(u"workspace")};
}

BoardSettingsScreenArguments boardSettingsScreenArguments(const RouteState &state)
{
    return {required(state, u"boardId")};
}

LoginScreenArguments loginScreenArguments(const RouteState &state)
{
    return {state.queryParameter(u"email")};
}

RegisterScreenArguments registerScreenArguments(const RouteState &state)
{
    return {state.queryParameter(u"email")};
}

BoardCreateScreenArguments boardCreateScreenArguments(const RouteState &state)
{
    // An absent parameter compares unequal to any text, so a missing isTemplate gives false just
    // as "isTemplate=1" does.
    return {state.queryParameter(u"isTemplate") == u"true", state.queryParameter(u"workspace"),
            state.queryParameter(u"email")};
}

PatientWorkspaceScreenArguments patientWorkspaceScreenArguments(const RouteState &state)
{
    // The query text differs from the displayed one: "builtin=1" is listed as "true", while
    // "builtin=true" is read as false.
    return {required(state, u"rid"), state.queryParameter(u"email"), state.queryParameter(u"builtin") == u"1"};
}

AdminUserBoardsScreenArguments adminUserBoardsScreenArguments(const RouteState &state)
{
    return {required(state, u"uid"), state.queryParameter(u"email")};
}

ArgumentList argumentList(const BoardScreenArguments &arguments)
{
    // boardId and inspect are listed in every case, so a board opened without a query still gives
    // two entries.
    ArgumentList list{{QStringLiteral("boardId"), arguments.boardId}};
    addOptional(list, "workspace", arguments.workspace);
    list.emplace_back(QStringLiteral("inspect"), flag(arguments.inspect));
    addOptional(list, "uid", arguments.uid);
    return list;
}

ArgumentList argumentList(const BoardEditScreenArguments &arguments)
{
    ArgumentList list{{QStringLiteral("boardId"), arguments.boardId}};
    addOptional(list, "workspace", arguments.workspace);
    return list;
}

ArgumentList argumentList(const BoardSettingsScreenArguments &arguments)
{
    return {{QStringLiteral("boardId"), arguments.boardId}};
}

ArgumentList argumentList(const RegisterScreenArguments &arguments)
{
    ArgumentList list;
    addOptional(list, "email", arguments.email);
    return list;
}

ArgumentList argumentList(const BoardCreateScreenArguments &arguments)
{
    ArgumentList list{{QStringLiteral("isTemplate"), flag(arguments.isTemplate)}};
    addOptional(list, "workspace", arguments.workspace);
    addOptional(list, "email", arguments.email);
    return list;
}

ArgumentList argumentList(const PatientWorkspaceScreenArguments &arguments)
{
    ArgumentList list{{QStringLiteral("rid"), arguments.rid}};
    addOptional(list, "email", arguments.email);
    list.emplace_back(QStringLiteral("builtin"), flag(arguments.builtin));
    return list;
}

ArgumentList argumentList(const AdminUserBoardsScreenArguments &arguments)
{
    ArgumentList list{{QStringLiteral("uid"), arguments.uid}};
    addOptional(list, "email", arguments.email);
    return list;
}

} // namespace kivoru
