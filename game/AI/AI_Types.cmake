# The AI's database types and mission records: linked as objects into the game and into the
# database tool (twdb), so that both know every type that mission data names.
set(TW_AITYPES_SOURCES
  ${CMAKE_SOURCE_DIR}/game/AI/Mission/AI_Enumerations.cpp
  ${CMAKE_SOURCE_DIR}/game/AI/Mission/AI_Team.cpp
  ${CMAKE_SOURCE_DIR}/game/AI/Mission/AI_LandMarkSequenceList.cpp
  ${CMAKE_SOURCE_DIR}/game/AI/Mission/AI_Placement.cpp
  ${CMAKE_SOURCE_DIR}/game/AI/Mission/AI_EntityPlacement.cpp
  ${CMAKE_SOURCE_DIR}/game/AI/Mission/AI_PlacementRecords.cpp
)
# The mission database's own types: entities, path objects and the swarm actor index.
list(APPEND TW_AITYPES_SOURCES
  ${CMAKE_SOURCE_DIR}/game/AI/World/AI_EntityTypes.cpp
  ${CMAKE_SOURCE_DIR}/game/AI/Mission/AI_PathObject.cpp
  ${CMAKE_SOURCE_DIR}/game/Graphics/Simulation/Swarms/GFX_SwarmActorIndex.cpp
  # The plane packs the index takes planes from.
  ${CMAKE_SOURCE_DIR}/game/Metagame/Simulation/ME_PlanePack.cpp
)
# The campaign's records of the global database: missions, upgrades, mission plane packs,
# network missions, the conquest war and the sell screens.
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/Metagame/Simulation/ME_MetagameRecords.cpp)
# The game state's stored record "GameState" and the statistics configuration records.
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/Metagame/State/ME_GameStateRecord.cpp
  ${CMAKE_SOURCE_DIR}/game/Metagame/State/ME_StatisticsRecords.cpp)
# The collision records (settings, prototypes, hit-location templates, chunk specs) that the
# global database holds.
list(APPEND TW_AITYPES_SOURCES
  ${CMAKE_SOURCE_DIR}/game/Collision/CN_CollisionRecords.cpp
)
# The aircraft damage thresholds record "global/ai/PlaneDamageSettings".
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/AI/Damage/AI_PlaneDamageSettings.cpp)
# The objective-cycling and camera-zoom settings and the player's valdry-token statistics.
list(APPEND TW_AITYPES_SOURCES
  ${CMAKE_SOURCE_DIR}/game/AI/World/AI_EntitySettings.cpp
  ${CMAKE_SOURCE_DIR}/game/AI/World/AI_EntityStatistics.cpp
)
# The weapon records and load-outs of "global/weapons" and the plane properties, with the sound
# record they name.
list(APPEND TW_AITYPES_SOURCES
  ${CMAKE_SOURCE_DIR}/game/WeaponSystem/WS_WeaponLoadOut.cpp
  ${CMAKE_SOURCE_DIR}/game/Sound/Records/SO_WeaponType.cpp
  ${CMAKE_SOURCE_DIR}/game/Sound/Records/SO_PlaneType.cpp
)
# The authored action sequences of the aircrafts' logic properties (grades, actions, sequences).
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/AI/Mission/AI_MissionActionSequence.cpp)
# The physics tuning records ("global/ai/GlobalPhysicsProperties", the flight, vehicle, train,
# ship and searchlight records), the legacy flight data, the player control data and the plane,
# ship, vehicle, train and searchlight properties objects of "global/swarms" that embed them.
list(APPEND TW_AITYPES_SOURCES
  ${CMAKE_SOURCE_DIR}/game/AI/Flight/AI_PhysicsProperties.cpp
  ${CMAKE_SOURCE_DIR}/game/AI/Flight/AI_LgcY_Physics.cpp
  ${CMAKE_SOURCE_DIR}/game/AI/Player/AI_PlayerControlData.cpp
  ${CMAKE_SOURCE_DIR}/game/Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.cpp
  ${CMAKE_SOURCE_DIR}/game/Graphics/Simulation/Swarms/GFX_SwarmActorShipProperties.cpp
  ${CMAKE_SOURCE_DIR}/game/Graphics/Simulation/Swarms/GFX_SwarmActorVehicleProperties.cpp
  ${CMAKE_SOURCE_DIR}/game/Graphics/Collision/Swarms/GFX_SwarmPropellerPrototype.cpp
  ${CMAKE_SOURCE_DIR}/game/Graphics/Collision/Swarms/GFX_SwarmActorCrewDefinition.cpp
)
# The pilot logic properties with their attack-pattern and evasion-reaction records, and the
# global pursuit constants.
list(APPEND TW_AITYPES_SOURCES
  ${CMAKE_SOURCE_DIR}/game/AI/Combat/AI_AttackPatternParameters.cpp
  ${CMAKE_SOURCE_DIR}/game/AI/Combat/AI_EvasionReactionParameters.cpp
  ${CMAKE_SOURCE_DIR}/game/AI/Decisions/AI_LogicProperties.cpp
)
# The attack and defend token system object "TokenSystem" (its tuning fields).
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/AI/Combat/AI_TokenSystemRecord.cpp)
# The network tuning record "/global/network/globals".
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/AI/Network/AI_NetworkGlobals.cpp)
# The physics send levels of detail "/global/network/netphysicslod".
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/AI/Network/AI_NetPhysicsLODManager.cpp)
# Containment fields (mission placements).
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/AI/Mission/AI_ContainmentField.cpp)
# The swarm scale factors of "global/swarms/swarmScaleFactorList".
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/Graphics/Scene/Swarms/GFX_SwarmScaleFactorList.cpp)
# The infantry actor types' records of "global/swarms/LittlePersons".
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/Graphics/Scene/Swarms/GFX_SwarmActorLittlePersonProperties.cpp)
# The chase camera's speed and field-of-view record "global/camera/SpeedFOVCorrelation".
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/AI/Player/AI_SpeedFOVCorrelation.cpp)
# Formation geometry and its one formation-name parser (the squad placements use it), and the
# vehicle squads (mission placements).
list(APPEND TW_AITYPES_SOURCES
  ${CMAKE_SOURCE_DIR}/game/AI/Squads/AI_Formation.cpp
  ${CMAKE_SOURCE_DIR}/game/AI/Squads/AI_VehicleSquad.cpp
)
# The turret records "aiTurretProperties" and "aiTurretLoadout" of the swarm types.
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/WeaponSystem/WS_TurretProperties.cpp)
# The player support's settings records (feedback effects, combat intensity), the camera-shake
# records and the difficulty records with their speed-matching parameters.
list(APPEND TW_AITYPES_SOURCES
  ${CMAKE_SOURCE_DIR}/game/AI/Player/AI_PlayerSupportRecords.cpp
  ${CMAKE_SOURCE_DIR}/game/Graphics/Simulation/Cameras/GFX_CameraShake.cpp
  ${CMAKE_SOURCE_DIR}/game/Graphics/Simulation/Cameras/GFX_CameraRecords.cpp
  ${CMAKE_SOURCE_DIR}/game/Metagame/Simulation/ME_Difficulty.cpp
)
# The fire zones' settings record "global/effects/FireZoneParameters" and the ships' spotlight
# values.
list(APPEND TW_AITYPES_SOURCES
  ${CMAKE_SOURCE_DIR}/game/AI/SkyDefences/AI_FireZoneParameters.cpp
  ${CMAKE_SOURCE_DIR}/game/AI/SkyDefences/AI_SearchlightProperties.cpp
)
# The ace-kill tuning records of "global/ai/acekill".
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/AI/Sequences/AI_AceKillParams.cpp)
# The battle camera's record, the enemy-kill-zone parameters and the valdry-token values.
list(APPEND TW_AITYPES_SOURCES
  ${CMAKE_SOURCE_DIR}/game/AI/Sequences/AI_BattleCameraRecord.cpp
  ${CMAKE_SOURCE_DIR}/game/AI/Sequences/AI_EnemyKillZoneParameters.cpp
  ${CMAKE_SOURCE_DIR}/game/AI/Sequences/AI_ValdryTokenValues.cpp
)
# The full-screen overlays' records of "global/effects" (default fade times, the vignette).
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/Graphics/Cameras/GFX_FullScreenRecords.cpp)
# The plane models' effect points of "global/swarms/planeEffectPoints".
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/Graphics/Swarms/GFX_PlaneModelEffectPoints.cpp)
# The level environment records of "global/environment" (levels, stages, lighting sets).
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/Graphics/Environmental/GFX_EnvironmentSettings.cpp)
# The city records of "global/cityscape" (memory, structures, health, LOD distances).
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/Graphics/Environmental/GFX_CityScapeSettings.cpp)
# The landmark records of "global/swarms/landmarks" (LOD limits, reflection and LOD0-disable lists).
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/Graphics/Scene/Environmental/GFX_LandMarkSettings.cpp)
# The trail manager object and its attributes in "global/effects".
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/Graphics/Effects/GFX_TrailRecords.cpp)
# The proximity effects' parameters and the speed lines' properties in "global/effects".
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/Graphics/Scene/Effects/GFX_EffectRecords.cpp)
# The loading screens' records of "global/ui/LoadScreens".
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/Metagame/State/ME_LoadScreenRecords.cpp)
# The matchmaking screens of "global/ui/network/screens".
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/MatchMaking/MM_UiScreenRecord.cpp)
# The network error dialog's record of "/global/ui/network/dialog".
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/MatchMaking/MM_NetworkErrorDialogRecord.cpp)
# The front end's plane and font records of "global/metagame" and "global/ui/startupfonts".
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/Metagame/State/ME_FrontEndRecords.cpp)
# The front-end manager, the database object a tool reloads front-end screens through.
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/FrontEnd/FE_FrontEndManager.cpp)
# The cheat codes of "global/cheats" and "global/cheats_win32" and the press unlocks.
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/Metagame/State/ME_CheatRecords.cpp)
# The reward manager's criteria record.
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/Metagame/ME_RewardRecord.cpp)
# The HUD's element definitions, image registry and key list of "global/hud" and "global/training".
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/Graphics/Scene/HUD/GFX_HUDTypes.cpp)
# The front end's video records of the global database: subtitle players and video queues.
list(APPEND TW_AITYPES_SOURCES ${CMAKE_SOURCE_DIR}/game/FrontEnd/Screens/FE_VideoTypes.cpp)
