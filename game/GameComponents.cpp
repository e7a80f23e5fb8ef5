/*
 * Binds the names used in scene data to C++ classes, data members and button handlers, all on the
 * registry it is handed. The SDK's components go in first, then the game's behaviours. Each add
 * call opens one class, and the field and method calls chained to it belong to that class alone,
 * so an entry moved to another chain would no longer match its member pointer.
 */
#include "game/GameComponents.h"

#include "game/AdsManager.h"
#include "game/AudiSource.h"
#include "game/Detector.h"
#include "game/GameMangaer.h"
#include "game/GameUI.h"
#include "game/Gradient.h"
#include "game/InputControls.h"
#include "game/MouseFollow.h"
#include "game/PlayerControl.h"
#include "game/RayCastReflection.h"
#include "game/ShadowLifeTime.h"
#include "game/StartScene.h"
#include "game/obstacleMovement.h"
#include "sdk/SdkComponents.h"

void registerGameComponents(engine::ComponentRegistry& registry) {
    // Any scene of the game may carry the SDK's panels.
    registerSdkComponents(registry);
    registry.add<StartScene>("StartScene");
    registry.add<AdsManager>("AdsManager");
    // The strings are the link to scene data: a C++ member may be renamed freely as long as its
    // string stays as scenes spell it. player, gameWin and gameLoose have no entry because
    // GameUI::awake finds the ball by tag and the flags are set in code when a level ends.
    registry.add<GameUI>("GameUI")
        .field("LevelCompletePanel", &GameUI::LevelCompletePanel)
        .field("LevelFailPanel", &GameUI::LevelFailPanel)
        .field("TitlePanel", &GameUI::TitlePanel)
        .field("InGamePanel", &GameUI::InGamePanel)
        .field("levelNumber", &GameUI::levelNumber)
        .field("m_title", &GameUI::m_title)
        .field("m_LC", &GameUI::m_LC)
        .field("m_LF", &GameUI::m_LF)
        .field("m_tapPlay", &GameUI::m_tapPlay)
        .field("AboutButton", &GameUI::AboutButton)
        .field("AboutPanel", &GameUI::AboutPanel)
        .method("Play", &GameUI::Play)
        .method("Retry", &GameUI::Retry)
        .method("Next", &GameUI::Next)
        .method("Home", &GameUI::Home)
        .method("About", &GameUI::About);
    registry.add<AudiSource>("AudiSource")
        .field("dominoesfalling", &AudiSource::dominoesfalling)
        .field("fail", &AudiSource::fail)
        .field("complete", &AudiSource::complete);
    // Only speed is open to scenes; pc and rcr are looked up on the same object in
    // InputControls::start.
    registry.add<InputControls>("InputControls").field("speed", &InputControls::speed);
    registry.add<RayCastReflection>("RayCastReflection")
        .field("nReflections", &RayCastReflection::nReflections)
        .field("maxLength", &RayCastReflection::maxLength);
    registry.add<PlayerControl>("PlayerControl").field("speed", &PlayerControl::speed);
    registry.add<Detector>("Detector").field("balltime", &Detector::balltime);
    registry.add<GameMangaer>("GameMangaer").field("forthisLevel", &GameMangaer::forthisLevel);
    registry.add<obstacleMovement>("obstacleMovement")
        .field("speed", &obstacleMovement::speed)
        .field("xDistance", &obstacleMovement::xDistance)
        .field("zDistance", &obstacleMovement::zDistance)
        .field("direction", &obstacleMovement::direction)
        .field("xAxis", &obstacleMovement::xAxis)
        .field("zAxis", &obstacleMovement::zAxis)
        .field("myRotation", &obstacleMovement::myRotation);
    // startTime has no entry, since Gradient::start overwrites it with the current game time.
    registry.add<Gradient>("Gradient")
        .field("speed", &Gradient::speed)
        .field("startColor", &Gradient::startColor)
        .field("EndColor", &Gradient::EndColor);
    registry.add<ShadowLifeTime>("ShadowLifeTime").field("myTime", &ShadowLifeTime::myTime);
    registry.add<MouseFollow>("MouseFollow").field("offset", &MouseFollow::offset);
}
