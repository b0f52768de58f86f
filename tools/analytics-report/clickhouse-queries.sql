-- The report's figures in ClickHouse (tested against 18.16 by
-- tests/tools/analytics-report/clickhouse_e2e.sh). Records as the game's
-- collector delivery sends them, in the table of docs/analytics.md.

-- name: funnel
-- Players who started and who finished each level; a finish counts as a start
-- (the first level's start is reported before analytics is ready and is lost).
SELECT toUInt32(visitParamExtractString(parameters, 'level')) AS level,
       uniqExactIf(user_id, visitParamExtractString(parameters, 'action_name') IN ('_start', '_finish')) AS started,
       uniqExactIf(user_id, visitParamExtractString(parameters, 'action_name') = '_finish') AS finished
FROM events FINAL
WHERE kind = 'event' AND name = 'level_status'
GROUP BY level
ORDER BY level

-- name: median_time
-- The median of the seconds each finish took (the mean of the two middle ones for an even count).
SELECT toUInt32(visitParamExtractString(parameters, 'level')) AS level,
       arraySort(groupArray(toFloat64OrZero(visitParamExtractString(parameters, 'duration')))) AS d,
       if(length(d) % 2 = 1, d[intDiv(length(d), 2) + 1],
          (d[intDiv(length(d), 2)] + d[intDiv(length(d), 2) + 1]) / 2) AS median_seconds
FROM events FINAL
WHERE kind = 'event' AND name = 'level_status' AND visitParamExtractString(parameters, 'action_name') = '_finish'
GROUP BY level
ORDER BY level

-- name: ads_revenue
-- Full-screen ads shown and ad revenue per level: each belongs to the level of
-- its session's latest level record before it, else of the session's first one.
SELECT level,
       countIf(name = 'ad_status') AS ads_shown,
       round(sumIf(value, name = 'paid_ad_impression'), 6) AS revenue
FROM (
    SELECT session_id, seq, any(name) AS name, any(value) AS value,
           if(countIf(lseq < seq) > 0, argMaxIf(level, lseq, lseq < seq), argMin(level, lseq)) AS level
    FROM (
        SELECT session_id, seq, name, visitParamExtractFloat(parameters, 'value') AS value
        FROM events FINAL
        WHERE kind = 'event' AND (name = 'paid_ad_impression'
           OR (name = 'ad_status' AND visitParamExtractString(parameters, 'status_result') = '_succeed'))
    ) ALL INNER JOIN (
        SELECT session_id, seq AS lseq, toUInt32(visitParamExtractString(parameters, 'level')) AS level
        FROM events FINAL
        WHERE kind = 'event' AND name = 'level_status'
    ) USING session_id
    GROUP BY session_id, seq
)
GROUP BY level
ORDER BY level

-- name: sessions_per_player
-- How many players had each number of sessions (starts of the game).
SELECT sessions, count() AS players
FROM (
    SELECT user_id, uniqExact(session_id) AS sessions
    FROM events FINAL
    WHERE user_id != ''
    GROUP BY user_id
)
GROUP BY sessions
ORDER BY sessions
